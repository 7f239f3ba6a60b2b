#pragma once

#include <QString>

#include <exception>

// A failure that reaches the user: it carries the exact message the error
// display shows (before the display's full-stop rule is applied).
class EQuilteryError : public std::exception
{
public:
    explicit EQuilteryError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Message texts that more than one unit raises; every other text stands in
// the one unit that raises it.
namespace QuilteryMessages {
inline QString outOfMemory() { return QStringLiteral("Out of memory"); }
} // namespace QuilteryMessages
