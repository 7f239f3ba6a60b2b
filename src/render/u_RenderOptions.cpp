/*
 * Reads the command line of quiltery-render into a TRenderOptions and writes the usage, help and
 * version texts. ParseRenderOptions walks the arguments once, finds each option in the table
 * through FindOption and calls its Apply, which checks the value and stores it. The usage line,
 * the help and the suggestions for a mistyped name are built from that same table, so a new option
 * is one new entry there. Whatever is wrong with the arguments leaves as ERenderUsage, thrown at
 * the first problem met. OutputFormat is for afterwards, since it relies on the parser having
 * refused names with a foreign extension.
 */
#include "u_RenderOptions.h"

#include "u_NearestName.h"

#include <QFile>

#include <iterator>
#include <utility>
#include <vector>

namespace {

// A decimal number of digits only, at most `max`.
std::optional<std::uint64_t> ReadUnsigned(const QString &text, std::uint64_t max)
{
    // Without the first test an empty text would come out as 0. The length limit counts leading
    // zeros too.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Testing after each digit keeps `value` at or below `max` before the next multiplication,
        // so with the largest limit used here, 4294967295, ten times that plus 9 still fits 64
        // bits. "4294967296" is refused at its last digit, when 429496729 * 10 + 6 passes the
        // limit.
        if (value > max)
            return std::nullopt;
    }
    return value;
}

// An option's value as text, for the parsers and their messages.
QString Text(const QByteArray &value) { return QString::fromLocal8Bit(value); }

// "; did you mean X?" when one of `known` is near what was typed.
QString Suggestion(const QString &typed, std::span<const QStringView> known)
{
    // An empty answer from NearestName means nothing was near, and the message then ends without a
    // suggestion.
    const QString nearest = NearestName(typed, known);
    return nearest.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(nearest);
}

// One of `known`, case ignored.
qsizetype OneOf(const QString &text, std::span<const QStringView> known)
{
    // The index is what callers work with, so the order of a list of names has meaning for them;
    // -1 says the text is none of them.
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (text.compare(known[i], Qt::CaseInsensitive) == 0)
            return static_cast<qsizetype>(i);
    }
    return -1;
}

// Splits at the first "x" of either case, so "640X480" is read too, while "10x20x30" fails because
// its second part, "20x30", is not all digits. The options are set only once both sides and their
// product have passed.
void ReadSize(const QByteArray &value, TRenderOptions &options)
{
    const QString text = Text(value);
    const qsizetype cross = text.indexOf(QChar(u'x'), 0, Qt::CaseInsensitive);
    if (cross < 0)
        throw ERenderUsage(QStringLiteral("--size wants WxH, not \"%1\"").arg(text));
    const auto side = [&text](const QString &part) {
        // ReadUnsigned takes 0 as a number, so the zero side is refused separately; a missing
        // side, as in "x480", comes back as no value.
        const std::optional<std::uint64_t> pixels = ReadUnsigned(part, MaxRenderSide);
        if (!pixels || *pixels == 0)
            throw ERenderUsage(QStringLiteral("--size wants WxH with each side from 1 to %1, not \"%2\"")
                                   .arg(MaxRenderSide)
                                   .arg(text));
        return static_cast<std::int32_t>(*pixels);
    };
    const std::int32_t width = side(text.left(cross));
    const std::int32_t height = side(text.mid(cross + 1));
    // The product is taken in 64 bits because two permitted sides can overflow 32: 65535 * 65535
    // is 4294836225. 16384x16384 is exactly 2^28 and passes, 16385x16384 does not.
    if (std::int64_t{width} * height > MaxRenderPixels)
        throw ERenderUsage(
            QStringLiteral("--size %1 is too large: at most %2 pixels in all").arg(text).arg(MaxRenderPixels));
    options.Width = width;
    options.Height = height;
}

// Index 0 of the list has to stay "euclidean", as the comparison at the end depends on it.
void ReadMetric(const QByteArray &value, TRenderOptions &options)
{
    static const QStringView Metrics[] = {u"euclidean", u"manhattan"};
    const QString text = Text(value);
    const qsizetype metric = OneOf(text, Metrics);
    if (metric < 0)
        throw ERenderUsage(
            QStringLiteral("--metric is euclidean or manhattan, not \"%1\"%2").arg(text, Suggestion(text, Metrics)));
    options.Euclidean = metric == 0;
}

// Zero is a state like any other; only leaving the option out keeps RandomSeed unset, which makes
// the run take its state from the clock.
void ReadRandomSeed(const QByteArray &value, TRenderOptions &options)
{
    const QString text = Text(value);
    const std::optional<std::uint64_t> seed = ReadUnsigned(text, 4294967295u);
    if (!seed)
        throw ERenderUsage(QStringLiteral("--random-seed is a number from 0 to 4294967295, not \"%1\"").arg(text));
    options.RandomSeed = static_cast<std::uint32_t>(*seed);
}

// The length is counted in UTF-16 units after decoding, so a character that needs a surrogate pair
// is refused as well as an empty value.
void ReadDecimalSeparator(const QByteArray &value, TRenderOptions &options)
{
    const QString text = Text(value);
    if (text.size() != 1)
        throw ERenderUsage(QStringLiteral("--decimal-separator is one character, not \"%1\"").arg(text));
    options.DecimalSeparator = text[0];
}

// The two arrays run in parallel: a format added to one needs its counterpart at the same index in
// the other.
void ReadFormat(const QByteArray &value, TRenderOptions &options)
{
    static const QStringView Formats[] = {u"bmp", u"png", u"svg"};
    static const TPictureFormat Chosen[] = {TPictureFormat::Bmp, TPictureFormat::Png, TPictureFormat::Svg};
    const QString text = Text(value);
    const qsizetype format = OneOf(text, Formats);
    if (format < 0)
        throw ERenderUsage(
            QStringLiteral("--format is bmp, png or svg, not \"%1\"%2").arg(text, Suggestion(text, Formats)));
    options.Format = Chosen[format];
}

// The bytes are kept undecoded, so a name that is not valid in the locale's encoding still reaches
// the system unchanged. The extension is judged later, when it is known whether --format was
// given.
void ReadOutput(const QByteArray &value, TRenderOptions &options)
{
    if (value.isEmpty())
        throw ERenderUsage(QStringLiteral("-o needs a file name"));
    options.Output = value;
}

// Each option once: its name, the placeholder of its value (empty for a
// flag), whether the usage line shows it, its lines in --help, and what it
// sets. The usage line and the help text are made from this table.
const TRenderOption Options[] = {
    {u"--size",
     u"WxH",
     true,
     {u"picture size in pixels, each side 1 to 65535 and at", u"most 2^28 pixels in all (default 510x622)"},
     ReadSize},
    {u"--metric", u"euclidean|manhattan", true, {u"the distance (default euclidean)"}, ReadMetric},
    {u"--dots",
     u"",
     true,
     {u"mark each seed with a small black plus"},
     [](const QByteArray &, TRenderOptions &o) { o.Dots = true; }},
    {u"--random-seed",
     u"N",
     true,
     {u"colours for seeds without one from this state", u"(0 to 4294967295; default: the clock)"},
     ReadRandomSeed},
    {u"--decimal-separator",
     u"C",
     true,
     {u"the character read as the decimal point beside \".\"", u"(default: the locale's)"},
     ReadDecimalSeparator},
    {u"--list-seeds",
     u"",
     true,
     {u"print \"X Y #RRGGBB FACTOR\" per seed instead of drawing"},
     [](const QByteArray &, TRenderOptions &o) { o.ListSeeds = true; }},
    {u"--explain",
     u"",
     true,
     {u"also say on standard error, as FILE:LINE:COLUMN:", u"message, why a line gave no seed, which fields were",
      u"replaced by a default, and which seeds lie outside", u"the picture or own none of its pixels"},
     [](const QByteArray &, TRenderOptions &o) { o.Explain = true; }},
    {u"--format", u"bmp|png|svg", true, {u"the output format, whatever the file's name"}, ReadFormat},
    {u"-o",
     u"FILE",
     true,
     {u"the output file (default voronoi.bmp); a name ending", u"in .bmp, .png or .svg picks that format, another",
      u"ending needs --format; \"-\" is standard output"},
     ReadOutput},
    {u"--help",
     u"",
     false,
     {u"print this help and exit"},
     [](const QByteArray &, TRenderOptions &o) { o.Help = true; }},
    {u"--version",
     u"",
     false,
     {u"print the version and exit"},
     [](const QByteArray &, TRenderOptions &o) { o.Version = true; }},
};

// Names must match exactly, case included, and abbreviations are not expanded: "--dot" is an
// unknown option that may earn a suggestion. The reference returned points into the static table
// and stays valid after the call.
const TRenderOption &FindOption(const QString &name)
{
    for (const TRenderOption &option : Options) {
        if (option.Name == name)
            return option;
    }
    std::vector<QStringView> names;
    for (const TRenderOption &option : Options)
        names.push_back(option.Name);
    throw ERenderUsage(QStringLiteral("unknown option %1%2").arg(name, Suggestion(name, names)));
}

// "--size WxH", or "--dots" for a flag.
QString Spelled(const TRenderOption &option)
{
    return option.Value.isEmpty() ? option.Name.toString() : option.Name.toString() + u' ' + option.Value.toString();
}

} // namespace

// A view of the static table, so the caller has nothing to keep alive.
std::span<const TRenderOption> RenderOptionTable() { return Options; }

QString RenderUsage()
{
    QString usage = QStringLiteral("usage: quiltery-render");
    for (const TRenderOption &option : Options) {
        if (option.InUsage)
            usage += QStringLiteral(" [") + Spelled(option) + u']';
    }
    return usage + QStringLiteral(" [SEEDFILE]");
}

// The left part of an entry is the option's spelling after two blanks. "  --size WxH" has 12
// characters and is padded to 26, so its description begins on the same line; "  --metric
// euclidean|manhattan" has 30, more than 24, and gets a line of its own.
QString RenderHelp()
{
    // Descriptions start in column 27; an option too wide for that has its
    // description on the lines below.
    constexpr qsizetype Column = 24;
    QString options;
    for (const TRenderOption &option : Options) {
        const QString spelled = QStringLiteral("  ") + Spelled(option);
        const bool own = spelled.size() > Column;
        options += own ? spelled + u'\n' : spelled.leftJustified(Column + 2);
        // `first` says that the next description line continues the option's line and needs no
        // indent. It starts false when the option stands alone, so that even the first description
        // line is indented then.
        bool first = !own;
        for (const QStringView line : option.Help) {
            // The array has a fixed size, and an empty entry marks the end of the text; an empty
            // line in the middle would hide those after it.
            if (line.isEmpty())
                break;
            if (!std::exchange(first, false))
                options += QString(Column + 2, u' ');
            options += line.toString() + u'\n';
        }
    }
    return RenderUsage() + QStringLiteral(R"(

Draws the multiplicatively weighted Voronoi diagram of a seed text, as the
Quiltery window draws it, without a display. Each line of the text is a seed:
x and y in percent of the picture, then optionally a colour #RRGGBB and a
weight factor, separated by commas.

Options:
)") + options
           + QStringLiteral(R"(
SEEDFILE is read like the window's source.txt; without one, or with "-", the
seeds come from standard input. An existing output file is replaced only once
the new one is completely written; a device or a FIFO is written into.

Exit status: 0 on success; 1 on a failure, with its message on standard error
and no file written (also when no line gives a seed, listing included); 2 on
bad usage.

Example:
  quiltery-render --size 1920x1080 --dots -o cells.svg seeds.txt

See quiltery-render(1).)");
}

// QUILTERY_VERSION must be a macro for a string literal, because it is joined to the text before
// it at compile time.
QString RenderVersion() { return QStringLiteral("quiltery-render " QUILTERY_VERSION); }

// An explicit --format wins over the name. Otherwise the ending decides, case ignored, so
// "CELLS.SVG" is an SVG; a name without an extension, and "-", fall through to BMP.
TPictureFormat OutputFormat(const TRenderOptions &options)
{
    if (options.Format)
        return *options.Format;
    const QByteArray name = options.Output.toLower();
    if (name.endsWith(".png"))
        return TPictureFormat::Png;
    if (name.endsWith(".svg"))
        return TPictureFormat::Svg;
    return TPictureFormat::Bmp;
}

// Options take effect in the order given, so a repeated one keeps its last value. Starting from
// the defaults of TRenderOptions, only what was named changes.
TRenderOptions ParseRenderOptions(const QByteArrayList &arguments)
{
    TRenderOptions options;
    bool seedFileGiven = false;
    bool optionsEnded = false;
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        QByteArray argument = *it;
        // A lone "-" is a seed file, meaning standard input, and counts as the one allowed. After
        // "--" a name may begin with a dash without being taken for an option.
        if (optionsEnded || argument == "-" || !argument.startsWith('-')) {
            if (std::exchange(seedFileGiven, true))
                throw ERenderUsage(QStringLiteral("only one SEEDFILE may be given"));
            options.SeedFile = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" is the same as "--name value".
        std::optional<QByteArray> value;
        // Only long options are split, at the first "=": "--size=640x480" gives the value
        // "640x480", while "-o=x" is looked up whole and is unknown.
        const qsizetype equals = argument.startsWith("--") ? argument.indexOf('=') : -1;
        if (equals > 0) {
            value = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        const QString name = Text(argument);
        const TRenderOption &option = FindOption(name);
        // `value` being set differs from its being non-empty: "--dots=" carries an empty value and
        // is refused for a flag, and "--format=" hands its empty value to ReadFormat, which
        // refuses it.
        if (!option.Value.isEmpty() && !value) {
            if (std::next(it) == arguments.end())
                throw ERenderUsage(QStringLiteral("%1 needs a value").arg(name));
            // The next argument is taken as the value whatever it looks like, which lets "-o -"
            // work. Advancing the iterator here keeps the loop from reading it again as an
            // argument.
            value = *++it;
        } else if (option.Value.isEmpty() && value) {
            throw ERenderUsage(QStringLiteral("%1 takes no value").arg(name));
        }
        // A flag's Apply ignores the empty value passed to it.
        option.Apply(value.value_or(QByteArray()), options);
    }
    // A name's extension chooses the format; one that names no format of
    // ours would be a BMP under a misleading name.
    if (!options.Format && options.Output != "-") {
        // Only the last path component counts, so the dot in "run.1/cells" is no extension;
        // without a slash lastIndexOf gives -1 and the whole name is kept. The check waits for the
        // end of the loop because --format may follow -o.
        const QByteArray base = options.Output.mid(options.Output.lastIndexOf('/') + 1);
        const qsizetype dot = base.lastIndexOf('.');
        // A dot at the very start marks a hidden file, not an extension. "out." has a dot at 3 and
        // an empty extension, which is refused like an unknown one.
        const QByteArray extension = dot > 0 ? base.mid(dot + 1).toLower() : QByteArray();
        if (dot > 0 && extension != "bmp" && extension != "png" && extension != "svg")
            throw ERenderUsage(QStringLiteral("the output name \"%1\" does not say a format: end it in .bmp, .png or "
                                              ".svg, or give --format bmp|png|svg")
                                   .arg(QFile::decodeName(options.Output)));
    }
    return options;
}

QByteArrayList Utf8Arguments(const QStringList &arguments)
{
    QByteArrayList bytes;
    for (const QString &argument : arguments)
        bytes.append(argument.toUtf8());
    return bytes;
}

TRenderOptions ParseRenderOptions(const QStringList &arguments) { return ParseRenderOptions(Utf8Arguments(arguments)); }
