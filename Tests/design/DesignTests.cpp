/*
 * Checks the design layer: the bundled face keeps an x between digits as a letter, and appearance
 * and reduced motion are decided by the environment first and then by the palette or GTK settings.
 * It also checks that icon strokes are thinned and each icon name is loaded once, and that the QML
 * tokens hold their expected colours, scales and fonts. The token tests go through tokenValue,
 * which builds a fresh QML engine for each expression and forces the appearance through an
 * environment variable only while the component is created.
 */
#include <sys/stat.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <optional>

#include "design/Appearance.h"
#include "design/IconStore.h"

namespace {

// A name such as "Neo23x0" is data: each bundled face draws its "x" between
// digits as the letter, not as the multiplication sign of its contextual
// alternates.
TEST(FontTest, TheLetterXBetweenDigitsStaysALetter) {
    // Each of the four weights is shaped separately, so a contextual substitution in one weight's
    // face cannot hide behind another.
    for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(13);
        font.setWeight(weight);
        QTextLayout layout(QStringLiteral("23x0"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // A single run means the whole string was shaped with one face, with no fallback font for
        // any character.
        ASSERT_EQ(runs.size(), 1) << weight;
        // The run's raw font is the face actually used. Its plain per-character glyph indexes
        // match the shaped run only if no alternate was substituted, so a swapped x would change
        // the third index.
        const QRawFont raw = runs[0].rawFont();
        EXPECT_EQ(raw.familyName(), QStringLiteral("Inter")) << weight;
        EXPECT_EQ(runs[0].glyphIndexes(), raw.glyphIndexesForString(QStringLiteral("23x0"))) << weight;
    }
}

TEST(AppearanceTest, EnvironmentForcesOtherwiseThePaletteDecides) {
    struct Case { const char* forced; bool paletteDark; bool dark; };
    // A forced "dark" or "light" wins over the palette. An empty or unrecognised value such as
    // "sepia" falls back to paletteDark, so "sepia" with a dark palette gives dark.
    const Case cases[] = {{"dark", false, true}, {"light", true, false}, {"", true, true}, {"", false, false}, {"sepia", true, true}};
    for (const auto& c : cases) EXPECT_EQ(darkAppearance(c.forced, c.paletteDark), c.dark) << c.forced;
}

TEST(AppearanceTest, ReduceMotionFromEnvironmentOrGtkSettings) {
    struct Case { const char* forced; const char* gtk; bool reduce; };
    // A forced value wins either way: "0" beats a settings file that turns animations off. With
    // nothing forced the settings file decides, accepting spaces around "=" and "false" as well as
    // "0"; an empty file means no reduction.
    const Case cases[] = {
        {"1", "", true},
        {"0", "[Settings]\ngtk-enable-animations=0\n", false},
        {"", "[Settings]\ngtk-enable-animations = false\n", true},
        {"", "[Settings]\ngtk-enable-animations=1\n", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(reducedMotion(c.forced, c.gtk), c.reduce) << c.forced << c.gtk;
}

// The desktop's settings are read from a plain file only: a pipe in its
// place would hold the window's start for ever.
TEST(AppearanceTest, TheGtkSettingsAreReadFromAPlainFileOnly) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QDir folder(config.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("plain/gtk-3.0")) && folder.mkpath(QStringLiteral("pipe/gtk-3.0")));
    QFile plain(folder.filePath(QStringLiteral("plain/gtk-3.0/settings.ini")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("[Settings]\ngtk-enable-animations=0\n");
    plain.close();
    // A FIFO sits at the path the plain file has in the other folder; opening it for reading would
    // block while no writer exists.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe/gtk-3.0/settings.ini"))).constData(), 0600), 0);

    // Saves an environment variable on construction and restores or unsets it on destruction, so
    // the process environment is left as found even when an ASSERT returns early.
    struct Kept {
        const char* name;
        std::optional<QByteArray> value;
        explicit Kept(const char* name) : name(name) {
            if (qEnvironmentVariableIsSet(name)) value = qgetenv(name);
        }
        ~Kept() { value ? (void)qputenv(name, *value) : (void)qunsetenv(name); }
    } forced("KELVRA_VIMA_REDUCE_MOTION"), home("XDG_CONFIG_HOME");
    // With the forced variable cleared, the result comes from the settings file alone.
    qunsetenv("KELVRA_VIMA_REDUCE_MOTION");
    const std::pair<const char*, bool> cases[] = {{"plain", true}, {"pipe", false}};
    for (const auto& [name, reduce] : cases) {
        // XDG_CONFIG_HOME points at each folder in turn. The plain file turns animations off, so
        // reduce is true; the pipe is not read, giving false, and the test finishes instead of
        // hanging.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QString::fromLatin1(name))));
        EXPECT_EQ(Appearance().reduceMotion(), reduce) << name;
    }
}

TEST(IconTest, ThinsOnlyTheExactStrokeAttribute) {
    EXPECT_EQ(thinStrokes(R"(<svg stroke-width="2"><path stroke-width="2"/></svg>)"),
              R"(<svg stroke-width="1.75"><path stroke-width="1.75"/></svg>)");
    // Only an exact double-quoted "2" is replaced; "2.0" and single-quoted values are left as they
    // are.
    EXPECT_EQ(thinStrokes(R"(<svg stroke-width="2.0">)"), R"(<svg stroke-width="2.0">)");
    EXPECT_EQ(thinStrokes(R"(<svg stroke-width='2'>)"), R"(<svg stroke-width='2'>)");
}

TEST(IconTest, ReadsEachNameOnceAndKeepsMissingOnesEmpty) {
    std::map<QString, int> reads;
    // The loader counts calls per name, so the final map shows whether the cache went back to it.
    IconCache cache([&](const QString& name) -> std::optional<QByteArray> {
        ++reads[name];
        if (name == "dot")
            return QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="8" fill="currentColor" stroke-width="2"/></svg>)");
        if (name == "broken") return QByteArray("not a drawing");
        return std::nullopt;
    });
    EXPECT_TRUE(cache.svg("dot").contains(R"(stroke-width="1.75")"));
    EXPECT_TRUE(cache.svg("missing").isEmpty());
    EXPECT_TRUE(cache.svg("broken").isEmpty());
    cache.svg("dot");
    cache.svg("missing");
    cache.svg("broken");
    // Each name was loaded once, the missing and unreadable ones included, so failed loads are
    // kept as empty results too.
    EXPECT_EQ(reads, (std::map<QString, int>{{"broken", 1}, {"dot", 1}, {"missing", 1}}));

    const QImage drawn = cache.image("dot", QSize(24, 24), QColor(0x10, 0x20, 0x30));
    // The circle covers the centre with currentColor, which image() draws in the colour it is
    // given.
    EXPECT_EQ(drawn.pixelColor(12, 12), QColor(0x10, 0x20, 0x30));
    const QImage none = cache.image("missing", QSize(24, 24), Qt::black);
    EXPECT_EQ(none.size(), QSize(24, 24));
    // A missing icon still yields an image of the requested size, fully transparent at the centre.
    EXPECT_EQ(none.pixelColor(12, 12).alpha(), 0);
}

// The value of a QML expression over the tokens, in a fresh engine that takes
// the appearance forced for it.
QVariant tokenValue(const char* appearance, const QString& expression) {
    // The variable is set before the engine exists and unset right after create(), so the tokens
    // see it while the component is built and the next call starts clean.
    qputenv("KELVRA_VIMA_APPEARANCE", appearance);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The expression becomes the binding of a property on an otherwise empty QtObject; its value
    // is read back as a QVariant.
    component.setData(("import QtQuick\nimport KelvraVima.Design\nQtObject { property var value: " + expression + " }").toUtf8(), QUrl());
    std::unique_ptr<QObject> object(component.create());
    qunsetenv("KELVRA_VIMA_APPEARANCE");
    // A failed compile reports the QML errors and returns an invalid QVariant, so the caller's
    // comparison fails as well.
    if (!object) {
        ADD_FAILURE() << component.errorString().toStdString();
        return {};
    }
    return object->property("value");
}

TEST(TokensTest, ColoursFollowTheAppearance) {
    EXPECT_EQ(tokenValue("light", "KV.color.ink").value<QColor>(), QColor(0x10, 0x18, 0x28));
    EXPECT_EQ(tokenValue("dark", "KV.color.ink").value<QColor>(), QColor(0xF5, 0xF5, 0xF6));
    for (const char* appearance : {"light", "dark"}) {
        // In both appearances, text on solid fills equals the ground colour, and the accent equals
        // solid.
        EXPECT_TRUE(tokenValue(appearance, "Qt.colorEqual(KV.color.onSolid, KV.color.ground)").toBool()) << appearance;
        EXPECT_TRUE(tokenValue(appearance, "Qt.colorEqual(KV.color.accent, KV.color.solid)").toBool()) << appearance;
    }
}

TEST(TokensTest, ScalesAndTypeHoldTheirValues) {
    EXPECT_EQ(tokenValue("light", "[KV.space.s1, KV.space.s16, KV.size.sidebar, KV.size.cta, KV.radius.xl, KV.radius.pill].join()").toString(),
              "4,64,220,52,24,999");
    // The KV.motion values are the Motion values divided by 1000: 0.15 against 150, 0.3 against
    // 300.
    EXPECT_EQ(tokenValue("light", "[KV.motion.fast, KV.motion.base, KV.motion.slow, Motion.fast, Motion.base].join()").toString(),
              "0.15,0.3,0.5,150,300");
    EXPECT_EQ(tokenValue("dark", "[KV.shadow.card.y, KV.shadow.card.radius, KV.shadow.card.opacityDark].join()").toString(), "16,15,0.4");
    const QFont body = tokenValue("light", "KV.type.body").value<QFont>();
    EXPECT_EQ(body.pixelSize(), 15);
    EXPECT_EQ(body.weight(), QFont::Normal);
    // kvType("body") gives the same 15-pixel size as KV.type.body under these conditions.
    const QFont scaled = tokenValue("light", "KV.kvType(\"body\")").value<QFont>();
    EXPECT_EQ(scaled.pixelSize(), 15);
    EXPECT_EQ(tokenValue("light", "KV.textStyles.map(s => s.name).join()").toString(), "display,title,heading,stat,body,label,caption");
}

}  // namespace
