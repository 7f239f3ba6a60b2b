#include "u_RenderOptions.h"

namespace {

// A decimal number of digits only, at most `max`.
std::optional<std::uint64_t> ReadUnsigned(const QString &text, std::uint64_t max)
{
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > max)
            return std::nullopt;
    }
    return value;
}

void ReadSize(const QString &text, TRenderOptions &options)
{
    const qsizetype cross = text.indexOf(QChar(u'x'), 0, Qt::CaseInsensitive);
    const auto side = [&](const QString &part) {
        const std::optional<std::uint64_t> value = ReadUnsigned(part, MaxRenderSide);
        if (!value)
            throw ERenderUsage(QStringLiteral("--size wants WxH with each side from 0 to %1, not \"%2\"")
                                   .arg(MaxRenderSide)
                                   .arg(text));
        return static_cast<std::int32_t>(*value);
    };
    if (cross < 0)
        throw ERenderUsage(QStringLiteral("--size wants WxH, not \"%1\"").arg(text));
    const std::int32_t width = side(text.left(cross));
    const std::int32_t height = side(text.mid(cross + 1));
    if (std::int64_t{width} * height > MaxRenderPixels)
        throw ERenderUsage(QStringLiteral("--size %1 is too large: at most %2 pixels in all")
                               .arg(text)
                               .arg(MaxRenderPixels));
    options.Width = width;
    options.Height = height;
}

} // namespace

QString RenderUsage()
{
    return QStringLiteral(
        "usage: quiltery-render [--size WxH] [--metric euclidean|manhattan] [--dots] [--random-seed N] "
        "[--decimal-separator C] [--list-seeds] [-o FILE] [SEEDFILE]");
}

TRenderOptions ParseRenderOptions(const QStringList &arguments)
{
    TRenderOptions options;
    bool seedFileGiven = false;
    bool optionsEnded = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        const auto setSeedFile = [&](const QString &name) {
            if (seedFileGiven)
                throw ERenderUsage(QStringLiteral("only one SEEDFILE may be given"));
            options.SeedFile = name;
            seedFileGiven = true;
        };
        if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
            setSeedFile(argument);
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }

        // "--name=value" is the same as "--name value".
        std::optional<QString> inlineValue;
        if (argument.startsWith(u"--")) {
            const qsizetype equals = argument.indexOf(u'=');
            if (equals > 0) {
                inlineValue = argument.mid(equals + 1);
                argument.truncate(equals);
            }
        }
        const auto value = [&]() -> QString {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                throw ERenderUsage(QStringLiteral("%1 needs a value").arg(argument));
            return arguments[++i];
        };
        const auto noValue = [&]() {
            if (inlineValue)
                throw ERenderUsage(QStringLiteral("%1 takes no value").arg(argument));
        };

        if (argument == u"--help") {
            noValue();
            options.Help = true;
        } else if (argument == u"--size") {
            ReadSize(value(), options);
        } else if (argument == u"--metric") {
            const QString metric = value();
            if (metric == u"euclidean")
                options.Euclidean = true;
            else if (metric == u"manhattan")
                options.Euclidean = false;
            else
                throw ERenderUsage(QStringLiteral("--metric is euclidean or manhattan, not \"%1\"").arg(metric));
        } else if (argument == u"--dots") {
            noValue();
            options.Dots = true;
        } else if (argument == u"--random-seed") {
            const QString text = value();
            const std::optional<std::uint64_t> seed = ReadUnsigned(text, 4294967295u);
            if (!seed)
                throw ERenderUsage(QStringLiteral("--random-seed is a number from 0 to 4294967295, not \"%1\"").arg(text));
            options.RandomSeed = static_cast<std::uint32_t>(*seed);
        } else if (argument == u"--decimal-separator") {
            const QString text = value();
            if (text.size() != 1)
                throw ERenderUsage(QStringLiteral("--decimal-separator is one character, not \"%1\"").arg(text));
            options.DecimalSeparator = text[0];
        } else if (argument == u"--list-seeds") {
            noValue();
            options.ListSeeds = true;
        } else if (argument == u"-o") {
            options.Output = value();
            if (options.Output.isEmpty())
                throw ERenderUsage(QStringLiteral("-o needs a file name"));
        } else {
            throw ERenderUsage(QStringLiteral("unknown option %1").arg(argument));
        }
    }
    return options;
}
