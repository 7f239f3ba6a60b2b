// quiltery-render's options and whole runs in-process, through the render
// library: every option of the table parses as declared and is documented in
// the usage line, the help and the manual page; runs give the status and
// streams the process gives (u_RenderCliTest proves the process itself).

#include "u_RenderOptions.h"
#include "u_NearestName.h"
#include "u_QuotedName.h"
#include "u_RenderRun.h"

#include "u_CaseNames.h"
#include "u_TestFiles.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

QString Spelled(const TRenderOption &option)
{
    return option.Name.toString() + (option.Value.isEmpty() ? QString() : u' ' + option.Value.toString());
}

// A value each option takes, for the table's sake.
QString GoodValue(const TRenderOption &option)
{
    // An option not listed here gets out.bmp, which suits one that takes a file name. A new option
    // with a fixed set of values needs its own branch, or EveryOptionParsesAsDeclared will see the
    // parser refuse it.
    const QString name = option.Name.toString();
    if (name == u"--size")
        return QStringLiteral("10x20");
    if (name == u"--metric")
        return QStringLiteral("manhattan");
    if (name == u"--random-seed")
        return QStringLiteral("7");
    if (name == u"--decimal-separator")
        return QStringLiteral(",");
    if (name == u"--format")
        return QStringLiteral("svg");
    return QStringLiteral("out.bmp");
}

TEST(RenderOptionsTest, EveryOptionParsesAsDeclared)
{
    for (const TRenderOption &option : RenderOptionTable()) {
        const QString name = option.Name.toString();
        SCOPED_TRACE(name.toStdString());
        // An empty Value in the table means a bare switch: giving it a value with = must be
        // refused, just as leaving out a required value is.
        if (option.Value.isEmpty()) {
            EXPECT_NO_THROW(ParseRenderOptions({name}));
            EXPECT_THROW(ParseRenderOptions({name + QStringLiteral("=x")}), ERenderUsage);
        } else {
            EXPECT_THROW(ParseRenderOptions({name}), ERenderUsage);
            EXPECT_NO_THROW(ParseRenderOptions({name, GoodValue(option)}));
            if (name.startsWith(u"--")) {
                EXPECT_NO_THROW(ParseRenderOptions({name + u'=' + GoodValue(option)}));
            }
        }
    }
    EXPECT_THROW(ParseRenderOptions({QStringLiteral("--frobnicate")}), ERenderUsage);
}

// What a slip of the keyboard gets told: the nearest option or value, when
// one is near; and values read whatever their case.
TEST(RenderOptionsTest, UnknownNamesSuggestTheNearest)
{
    // The texts are compared whole, so the cases without a suggestion also prove that none is
    // offered: --frobnicate gets only the refusal, while --sise, one letter from --size, gets the
    // hint.
    const std::pair<QStringList, const char *> cases[] = {
        {{QStringLiteral("--sise"), QStringLiteral("10x10")}, "unknown option --sise; did you mean --size?"},
        {{QStringLiteral("--metirc=euclidean")}, "unknown option --metirc; did you mean --metric?"},
        {{QStringLiteral("--dost")}, "unknown option --dost; did you mean --dots?"},
        {{QStringLiteral("--frobnicate")}, "unknown option --frobnicate"},
        {{QStringLiteral("--metric"), QStringLiteral("manhatan")},
         "--metric is euclidean or manhattan, not \"manhatan\"; did you mean manhattan?"},
        {{QStringLiteral("--metric"), QStringLiteral("chebyshev")},
         "--metric is euclidean or manhattan, not \"chebyshev\""},
        {{QStringLiteral("--format"), QStringLiteral("pgn")},
         "--format is bmp, png or svg, not \"pgn\"; did you mean png?"},
        {{QStringLiteral("--format"), QStringLiteral("gif")}, "--format is bmp, png or svg, not \"gif\""},
    };
    for (const auto &[arguments, message] : cases) {
        try {
            ParseRenderOptions(arguments);
            // Reached only when the parser accepted the arguments; without it a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << message;
        } catch (const ERenderUsage &usage) {
            EXPECT_STREQ(usage.what(), message);
        }
    }
    EXPECT_FALSE(ParseRenderOptions({QStringLiteral("--metric"), QStringLiteral("Manhattan")}).Euclidean);
    EXPECT_EQ(ParseRenderOptions({QStringLiteral("--format=SVG")}).Format, TPictureFormat::Svg);
    // Two equally near: no guess.
    const QStringView names[] = {u"--abc", u"--abd"};
    // --abe is one letter away from both names, and a tie gives the empty string.
    EXPECT_EQ(NearestName(u"--abe", names), QString());
}

TEST(RenderOptionsTest, FileNamesAreQuotedAsCoreutilsQuoteThem)
{
    // Plain names go in single quotes. An apostrophe alone switches to double quotes, but with a $
    // beside it, which a shell would expand there, the name stays in single quotes and the
    // apostrophe becomes '\''. Other bytes leave the quotes for $'...' with three octal digits:
    // 0xE9 is 3*64 + 5*8 + 1, so \351, and a line feed is \012. The empty name still yields a pair
    // of quotes.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"out.png", "'out.png'"},
        {"it's.bmp", "\"it's.bmp\""},
        {"a'b$c", "'a'\\''b$c'"},
        {"caf\xE9.txt", "'caf'$'\\351''.txt'"},
        {"\xE9", "$'\\351'"},
        {"two\nlines", "'two'$'\\012''lines'"},
        {"", "''"},
    };
    for (const auto &[name, quoted] : cases)
        EXPECT_EQ(QuotedName(name), quoted) << name.toStdString();
}

TEST(RenderOptionsTest, UsageAndHelpNameEveryOption)
{
    const QString usage = RenderUsage();
    const QString help = RenderHelp();
    EXPECT_TRUE(help.startsWith(usage + QStringLiteral("\n\n")));
    for (const TRenderOption &option : RenderOptionTable()) {
        // Equality checks both ways: an option marked InUsage must appear in brackets, and one not
        // marked must be absent.
        EXPECT_EQ(usage.contains(u'[' + Spelled(option) + u']'), option.InUsage) << Spelled(option).toStdString();
        // The line break and two spaces tie the match to the start of an indented line, so a
        // mention inside another option's description does not count.
        EXPECT_TRUE(help.contains(QStringLiteral("\n  ") + Spelled(option))) << Spelled(option).toStdString();
    }
}

// The options the manual page describes: its OPTIONS section's items, each a
// line that starts with the option in bold ("*--size* _W_*x*_H_").
std::set<QString> ManualOptions()
{
    QFile page(QStringLiteral(QUILTERY_SOURCE_DIR "/data/man/quiltery-render.1.scd"));
    // An unreadable page gives an empty set, which the caller's ASSERT_FALSE reports before the
    // comparison.
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(page.readAll());
    // The first section() keeps what follows the OPTIONS heading, the second cuts at the next
    // top-level heading. A subheading does not end it, since "\n# " does not match "\n## ".
    const QString section = text.section(QStringLiteral("\n# OPTIONS\n"), 1).section(QStringLiteral("\n# "), 0, 0);
    std::set<QString> names;
    // MultilineOption lets ^ match at each line's start, not just the text's. The group leaves out
    // the asterisks, so "*--size* _W_*x*_H_" gives --size; a name with a digit or capital would
    // not match.
    const QRegularExpression item(QStringLiteral("^\\*(-[-a-z]*)\\*"), QRegularExpression::MultilineOption);
    for (auto it = item.globalMatch(section); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

TEST(RenderOptionsTest, TheManualPageDescribesEveryOptionAndNoOther)
{
    std::set<QString> table;
    for (const TRenderOption &option : RenderOptionTable())
        table.insert(option.Name.toString());
    const std::set<QString> manual = ManualOptions();
    ASSERT_FALSE(manual.empty());
    EXPECT_EQ(manual, table);
}

struct TRun
{
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

TRun RunInProcess(const QStringList &arguments, const QByteArray &input = {})
{
    TRun run;
    TMemorySink out;
    const TRenderStreams streams{[&input] { return input; }, &out,
                                 [&run](const QByteArray &message) { run.Err += message; }};
    run.Status = RunRender(arguments, streams);
    run.Out = out.Bytes();
    return run;
}

TEST(RenderRunTest, ListsHelpsAndFailsAsTheProgramDoes)
{
    TWorkingFolder folder;
    // 50% of 100x200 is 50 100 and 10% is 10 20. The factor is 1 where the line gives none, and
    // the unreadable middle line is skipped without a word on the error stream.
    const TRun listed =
        RunInProcess({QStringLiteral("--list-seeds"), QStringLiteral("--size"), QStringLiteral("100x200")},
                     "50,50,#FF8000\r\nbad\r\n10,10,#000001,2\r\n");
    EXPECT_EQ(listed.Status, RenderSuccess);
    EXPECT_EQ(listed.Out, QByteArray("50 100 #FF8000 1\n10 20 #000001 2\n"));
    EXPECT_TRUE(listed.Err.isEmpty());

    const TRun help = RunInProcess({QStringLiteral("--help")});
    EXPECT_EQ(help.Status, RenderSuccess);
    EXPECT_EQ(help.Out, RenderHelp().toUtf8() + '\n');

    const TRun usage = RunInProcess({QStringLiteral("--size"), QStringLiteral("10")});
    EXPECT_EQ(usage.Status, RenderBadUsage);
    EXPECT_EQ(usage.Err, "quiltery-render: --size wants WxH, not \"10\"\n" + RenderUsage().toUtf8()
                             + "\nTry 'quiltery-render --help' for more information.\n");

    // The input is not empty, but its only line gives no seed, which counts as failure rather than
    // bad usage.
    const TRun nothing = RunInProcess({}, "a,b\r\n");
    EXPECT_EQ(nothing.Status, RenderFailure);
    EXPECT_EQ(nothing.Err, QByteArray("quiltery-render: No seed line could be read from standard input.\n"));
    EXPECT_TRUE(folder.Entries().isEmpty());
}

TEST(RenderRunTest, WritesThePictureToStandardOutput)
{
    const TRun bmp = RunInProcess(
        {QStringLiteral("--size"), QStringLiteral("3x2"), QStringLiteral("-o"), QStringLiteral("-")}, "50,50,#FF0000");
    EXPECT_EQ(bmp.Status, RenderSuccess);
    ASSERT_EQ(bmp.Out.size(), 54 + 4 * 6);
    EXPECT_TRUE(bmp.Out.startsWith("BM"));
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // Blue comes first, so full red is 00 00 FF 00.
    EXPECT_EQ(bmp.Out.mid(54, 4), QByteArray("\x00\x00\xFF\x00", 4));
}

} // namespace
