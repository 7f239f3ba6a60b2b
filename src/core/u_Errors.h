#pragma once

#include <QString>

#include <exception>

// A failure that reaches the user: it carries the exact message the error
// display shows (before the display's full-stop rule is applied).
class EQuilteryError : public std::exception
{
public:
    explicit EQuilteryError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Message texts that more than one unit raises.
namespace QuilteryMessages {
inline QString invalidFloatingPointOperation() { return QStringLiteral("Invalid floating point operation"); }
inline QString floatingPointOverflow() { return QStringLiteral("Floating point overflow"); }
inline QString streamWriteError() { return QStringLiteral("Stream write error"); }
inline QString noMapping()
{
    return QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
}
inline QString outOfMemory() { return QStringLiteral("Out of memory"); }
inline QString savedAsVoronoiBmp() { return QStringLiteral("Saved as <voronoi.bmp>"); }
} // namespace QuilteryMessages
