#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>

enum class TPictureFormat { Bmp, Png, Svg };

// What one run of quiltery-render was asked to do.
struct TRenderOptions
{
    std::int32_t Width = 510; // the window's first drawing area
    std::int32_t Height = 622;
    bool Euclidean = true;
    bool Dots = false;
    std::optional<std::uint32_t> RandomSeed;
    std::optional<QChar> DecimalSeparator;
    bool ListSeeds = false;
    // File names are bytes, exactly as given on the command line.
    QByteArray Output = "voronoi.bmp"; // "-" is standard output
    QByteArray SeedFile = "-";         // "-" is standard input
    // The file's format, when --format names it; otherwise the output's
    // extension decides (.png, .svg), and BMP is the rest.
    std::optional<TPictureFormat> Format;
    // Say on standard error why lines gave no seed or other seeds than written.
    bool Explain = false;
    bool Help = false;
    bool Version = false;
};

// Bad usage: the message says which argument was wrong and why.
class ERenderUsage : public std::runtime_error
{
public:
    explicit ERenderUsage(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// The largest image the renderer makes: each side at most this...
inline constexpr std::int32_t MaxRenderSide = 65535;
// ...and at most this many pixels (a 1 GiB image).
inline constexpr std::int64_t MaxRenderPixels = std::int64_t{1} << 28;

// One option of the command line, declared once: the usage line, the help
// text, the parser and the tests all read this table.
struct TRenderOption
{
    QStringView Name;  // "--size", "-o"
    QStringView Value; // its value's placeholder ("WxH"); empty for a flag
    bool InUsage;      // shown in the usage line (--help and --version are not)
    // Its description in --help, one line each, the unused ones empty.
    std::array<QStringView, 4> Help;
    // Reads the value (the argument's bytes) into the options; throws
    // ERenderUsage.
    void (*Apply)(const QByteArray &value, TRenderOptions &options);
};

// Every option, in the order --help lists them.
std::span<const TRenderOption> RenderOptionTable();

QString RenderUsage();
// The text of --help: the usage, every option, the exit statuses, an example.
QString RenderHelp();
// "quiltery-render" and the project's version.
QString RenderVersion();

// The format the picture is written in.
TPictureFormat OutputFormat(const TRenderOptions &options);

// Reads the arguments after the program name, as the process got them;
// throws ERenderUsage.
TRenderOptions ParseRenderOptions(const QByteArrayList &arguments);
// The same for arguments given as text, which is encoded as UTF-8.
TRenderOptions ParseRenderOptions(const QStringList &arguments);
// Arguments given as text, as the bytes of their UTF-8.
QByteArrayList Utf8Arguments(const QStringList &arguments);
