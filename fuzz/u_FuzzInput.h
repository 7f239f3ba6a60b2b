#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Takes typed values off the front of a fuzzer's input; past its end every
// value is 0, so any input is a valid one.
class TFuzzInput
{
public:
    TFuzzInput(const std::uint8_t *data, std::size_t size) : FData(data), FSize(size) {}

    template <typename T>
    T Take()
    {
        T value{};
        const std::size_t n = std::min(sizeof(T), FSize - FPos);
        std::memcpy(&value, FData + FPos, n);
        FPos += n;
        return value;
    }

    std::size_t Left() const { return FSize - FPos; }

    // The rest of the input as UTF-16 code units (any values, unpaired
    // surrogates and NULs included); an odd last byte is dropped.
    QString RestAsUtf16()
    {
        QString text(static_cast<qsizetype>(Left() / 2), Qt::Uninitialized);
        std::memcpy(text.data(), FData + FPos, static_cast<std::size_t>(text.size()) * 2);
        FPos = FSize;
        return text;
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

// Stops the run the way a fuzzer notices: a crash with a message.
[[noreturn]] void FuzzFailure(const char *what);
