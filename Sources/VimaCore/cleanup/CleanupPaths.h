#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/CleanItem.h"

// The cleanup rule file "cleanup-paths.json": per category, the folders and
// files under the home folder that the junk scan reports, and how they show.
struct CleanupPaths {
    struct Rule {
        std::string path;                 // relative to the home folder, appended unchanged
        std::optional<std::string> rows;  // "children": each entry of the folder is an item
        std::optional<LeftoverKind> kind;
        std::optional<bool> tick;
        // English then Korean; one text serves every language.
        std::vector<std::string> label;
        std::vector<std::string> group;
        std::vector<std::string> note;

        bool operator==(const Rule&) const = default;
    };

    // Paths taken over from an upstream list of cleanup paths.
    struct Upstream {
        struct Row {
            std::string path;
            bool operator==(const Row&) const = default;
        };
        struct Adopted {
            std::string module;
            std::string path;  // "~/..." with an optional final "/*"
            std::string group;
            std::string category;
            bool operator==(const Adopted&) const = default;
        };

        std::string commit;
        std::map<std::string, std::vector<Row>> modules;
        std::vector<Adopted> adopted;

        // The adopted entries still in the copied list and with an acceptable
        // path, in file order.
        std::vector<Adopted> usable() const;

        bool operator==(const Upstream&) const = default;
    };

    std::map<std::string, std::vector<Rule>> ours;
    Upstream macCleanupPy;

    // The rule file among the resources, loaded once. The file is part of the
    // build: when it is missing or does not decode the process stops with a
    // fatal error.
    static const CleanupPaths& bundled();
    // The rule file among other resources, loaded once per folder.
    static const CleanupPaths& bundled(const std::filesystem::path& resources);

    // Nothing, with the reason in `error`, when the text does not decode.
    static std::optional<CleanupPaths> decode(std::string_view json, std::string& error);

    struct HomeRelative {
        std::string rel;
        bool children = false;
        bool operator==(const HomeRelative&) const = default;
    };
    // An upstream "~/..." path made relative to the home folder; nothing when
    // it is not one or could reach outside the home folder.
    static std::optional<HomeRelative> homeRelative(std::string_view path);

    bool operator==(const CleanupPaths&) const = default;
};
