/*
 * Tests KeyedArchive, which parses a keyed-archive property list, binary or XML, and decodes its
 * objects only when asked through top, field, string, array, dictionary and url. ArchiveBuilder
 * produces the archives, and ArchivedUrl resolves a relative URL against an optional base into a
 * decoded path. Hitting a cycle, nesting deeper than maxDepth or more text than maxTextBytes sets
 * a broken flag that stays set. After that, enter refuses further objects.
 */
#include "system/KeyedArchive.h"

#include <gtest/gtest.h>

#include "ArchiveBuilder.h"

namespace {

TEST(ArchivedUrl, ResolvesAndDecodesPaths) {
    struct Case {
        std::string relative;
        std::optional<std::string> base;
        std::string path;
        std::string relativePath;
    };
    const Case cases[] = {
        {"file:///Applications/Tool.app/", std::nullopt, "/Applications/Tool.app", "/Applications/Tool.app"},
        {"Contents/Library/LoginItems/Runner.app", "file:///", "/Contents/Library/LoginItems/Runner.app",
         "Contents/Library/LoginItems/Runner.app"},
        {"file:///Users/me/My%20App.app/", std::nullopt, "/Users/me/My App.app", "/Users/me/My App.app"},
        {"../b/c", "file:///x/y/z", "/x/b/c", "../b/c"},
        {"/abs/tool", "file:///base/", "/abs/tool", "/abs/tool"},
        {"file:///", std::nullopt, "/", "/"},
    };
    for (const auto& c : cases) {
        ArchivedUrl url{c.relative, c.base};
        EXPECT_EQ(url.path(), c.path) << c.relative;
        EXPECT_EQ(url.relativePath(), c.relativePath) << c.relative;
    }
}

TEST(KeyedArchive, DecodesFoundationValuesOnDemand) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        ArchiveBuilder b;
        auto inlineText = b.string("plain");
        // A mutable string object wraps its text under "NS.string". string() unwraps it just like
        // an inline string.
        auto wrapped = b.object("NSMutableString", {{"NS.string", plist_new_string("wrapped")}});
        auto list = b.array({inlineText, wrapped}, "NSMutableArray");
        auto key = b.string("k");
        auto map = b.dictionary({{key, list}});
        auto base = b.url("file:///Applications/Tool.app/");
        auto link = b.url("Contents/MacOS/Tool", base);
        auto top = b.object("Thing", {{"map", ArchiveBuilder::ref(map)},
                                      {"link", ArchiveBuilder::ref(link)},
                                      {"count", ArchiveBuilder::integer(42)},
                                      {"dangling", ArchiveBuilder::ref(999)}});
        auto archive = KeyedArchive::parse(b.bytes("root", top, binary));
        ASSERT_TRUE(archive);

        auto root = archive->top("root");
        ASSERT_EQ(root, top);
        EXPECT_FALSE(archive->top("other"));
        EXPECT_EQ(archive->className(top), "Thing");
        EXPECT_EQ(archive->field(top, "count")->integer, 42);
        EXPECT_FALSE(archive->fieldReference(top, "dangling"));

        auto entries = archive->dictionary(*archive->fieldReference(top, "map"));
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ(archive->string((*entries)[0].first), "k");
        auto items = archive->array((*entries)[0].second);
        ASSERT_TRUE(items);
        ASSERT_EQ(items->size(), 2u);
        EXPECT_EQ(archive->string((*items)[0]), "plain");
        EXPECT_EQ(archive->string((*items)[1]), "wrapped");
        // Asking for the wrong kind gives an empty optional without marking the archive broken, as
        // the final check shows.
        EXPECT_FALSE(archive->array(top));
        EXPECT_FALSE(archive->string(top));

        auto url = archive->url(*archive->fieldReference(top, "link"));
        ASSERT_TRUE(url);
        EXPECT_EQ(url->path(), "/Applications/Tool.app/Contents/MacOS/Tool");
        EXPECT_FALSE(archive->broken());
    }
}

TEST(KeyedArchive, RefusesWhatIsNotAKeyedArchive) {
    ArchiveBuilder b;
    std::string good = b.bytes("root", b.string("x"));
    plist_t plain = plist_new_dict();
    plist_dict_set_item(plain, "Label", plist_new_string("x"));
    std::string plainBytes = plistBytes(plain, true);

    EXPECT_TRUE(KeyedArchive::parse(good));
    EXPECT_FALSE(KeyedArchive::parse(plainBytes));
    EXPECT_FALSE(KeyedArchive::parse(good.substr(0, good.size() - 10)));
    EXPECT_FALSE(KeyedArchive::parse("not a property list"));
}

TEST(KeyedArchive, MarksCyclesAndRunawayNestingAsBroken) {
    {
        // A URL whose base is itself.
        ArchiveBuilder b;
        auto self = b.reserve();
        // The URL names itself as its base, so resolving it would never end.
        b.fill(self, b.objectValue("NSURL", {{"NS.base", ArchiveBuilder::ref(self)},
                                             {"NS.relative", ArchiveBuilder::ref(b.string("a"))}}));
        auto archive = KeyedArchive::parse(b.bytes("root", self));
        ASSERT_TRUE(archive);
        // Entering the object works; the cycle is found only while decoding the URL, which fails
        // and sets the broken flag.
        ASSERT_TRUE(archive->enter(self));
        EXPECT_FALSE(archive->url(self));
        EXPECT_TRUE(archive->broken());
    }
    {
        // A chain of URLs deeper than any real one.
        ArchiveBuilder b;
        ArchiveBuilder::Uid previous = 0;
        // Each URL uses the previous one as its base, giving a chain five levels deeper than
        // maxDepth.
        for (int i = 0; i < KeyedArchive::maxDepth + 5; ++i) previous = b.url("a/", previous);
        auto archive = KeyedArchive::parse(b.bytes("root", previous));
        ASSERT_TRUE(archive);
        ASSERT_TRUE(archive->enter(previous));
        EXPECT_FALSE(archive->url(previous));
        EXPECT_TRUE(archive->broken());
        EXPECT_FALSE(archive->enter(0)) << "a broken archive stays broken";
    }
    {
        // One text handed out again and again: each copy counts.
        ArchiveBuilder b;
        auto text = b.string(std::string(1u << 20, 'x'));
        auto archive = KeyedArchive::parse(b.bytes("root", text));
        ASSERT_TRUE(archive);
        // Each call charges a full MiB, although the archive stores the text once. Exactly
        // maxTextBytes >> 20 calls fit, and the next one crosses the bound, fails and marks the
        // archive broken.
        for (std::uint64_t i = 0; i < KeyedArchive::maxTextBytes >> 20; ++i) ASSERT_TRUE(archive->string(text));
        EXPECT_FALSE(archive->broken());
        EXPECT_FALSE(archive->string(text));
        EXPECT_TRUE(archive->broken());
    }
}

}  // namespace
