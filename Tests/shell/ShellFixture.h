#pragma once

#include <memory>

#include "foundation/Localization.h"
#include "model/ModelFixture.h"

// A model past onboarding on a fixture home, in English.
struct ShellFixture : ModelFixture {
    ShellFixture() {
        Lang::setForced(std::string("en"));
        settings->set(QStringLiteral("onboarded"), true);
    }
    ~ShellFixture() { Lang::setForced(std::nullopt); }

    // The threat scanner is left out: building it takes longer than any of
    // these tests, and none of them scans.
    ModelWiring wiring() { return ModelFixture::wiring({QStringLiteral("--no-engine")}); }
    std::unique_ptr<AppModel> make() { return std::make_unique<AppModel>(wiring()); }
};

inline CleanItem item(const std::string& path, bool byDefault = true) {
    return CleanItem{path, path, 100, LeftoverKind::cache, byDefault, {}, {}, {}};
}

inline CacheCategory category(const std::string& id, std::vector<CleanItem> items, bool reportOnly = false) {
    CacheCategory c;
    c.id = id;
    c.title = id;
    c.items = std::move(items);
    c.reportOnly = reportOnly;
    return c;
}
