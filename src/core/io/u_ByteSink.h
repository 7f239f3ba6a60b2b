#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <span>

// Where an encoder puts the bytes of a file, in order, so that a large file is
// handed over in the pieces it already has (a picture's rows) rather than
// copied into one buffer first.
struct TByteBlock
{
    const char *Data;
    std::size_t Size;
};

class TByteSink
{
public:
    virtual ~TByteSink() = default;

    // Takes the blocks, in order, or throws; a sink that throws has taken an
    // unknown part of them.
    virtual void Write(std::span<const TByteBlock> blocks) = 0;

    void Write(QByteArrayView bytes)
    {
        const TByteBlock block{bytes.data(), static_cast<std::size_t>(bytes.size())};
        Write(std::span<const TByteBlock>(&block, 1));
    }
};

// Collects what it is given, for tests and small files.
class TMemorySink final : public TByteSink
{
public:
    using TByteSink::Write;
    void Write(std::span<const TByteBlock> blocks) override
    {
        for (const TByteBlock &block : blocks)
            FBytes.append(block.Data, static_cast<qsizetype>(block.Size));
    }
    const QByteArray &Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};
