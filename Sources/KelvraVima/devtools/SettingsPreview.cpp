/*
 * Builds an AppModel over a private temporary folder: an empty home, a root, support and settings
 * file all inside it, resources from the bundle, the "--no-engine" argument, no dock, and one
 * object that swallows notifications, opening and sounds. QML pages set values, ignored paths,
 * access and tab through the properties. Each setter writes into the model first and then emits
 * changed, so bindings re-read a model that already holds the new state. The model and folder live
 * as long as the preview object.
 */
#include "devtools/SettingsPreview.h"

#include <filesystem>

#include "model/AppModel.h"
#include "model/Settings.h"
#include "platform/Bundle.h"

namespace {

// One object stands in for the notification center, the opener and the sound player; each of its
// calls returns without doing anything.
class Silent final : public NotificationCenter, public Opener, public SoundPlayer {
public:
    void requestPermission() override {}
    void post(const Notice&) override {}
    void open(const std::string&) override {}
    void play(const std::string&) override {}
};

}  // namespace

SettingsPreview::SettingsPreview(QObject* parent) : QObject(parent) {
    const std::filesystem::path root = folder_.path().toStdString();
    std::filesystem::create_directories(root / "home");
    ModelWiring wiring;
    wiring.env.root = root / "root";
    wiring.env.home = root / "home";
    wiring.env.resources = Bundle::resourceDirectory();
    wiring.support = root / "support";
    wiring.settings = Settings::file(QString::fromStdString((root / "settings.ini").string()));
    wiring.arguments = {QStringLiteral("--no-engine")};
    // A single shared instance fills all three slots of the wiring.
    auto silent = std::make_shared<Silent>();
    wiring.notifications = silent;
    wiring.opener = silent;
    wiring.sounds = silent;
    wiring.dock = Dock::none();
    model_ = std::make_unique<AppModel>(std::move(wiring));
}

SettingsPreview::~SettingsPreview() = default;

QObject* SettingsPreview::model() const { return model_.get(); }

void SettingsPreview::setValues(const QVariantMap& values) {
    values_ = values;
    // Earlier keys are never removed from the settings: a key missing from the new map keeps its
    // old value in the model, while values_ holds only the new map.
    for (auto it = values.begin(); it != values.end(); ++it) model_->settings().set(it.key(), it.value());
    emit changed();
}

void SettingsPreview::setIgnored(const QVariantMap& ignored) {
    ignored_ = ignored;
    for (auto it = ignored.begin(); it != ignored.end(); ++it) {
        const auto category = ignoreCategory(it.key().toStdString());
        // A category name that ignoreCategory does not know is skipped along with all its paths.
        if (!category) continue;
        for (const QVariant& path : it.value().toList()) model_->pathIgnores().add(path.toString().toStdString(), *category);
    }
    // Paths are only ever added; the version goes up by one on each call so that watchers of the
    // version see a change.
    model_->setIgnoredVersion(model_->ignoredVersion() + 1);
    emit changed();
}

bool SettingsPreview::access() const { return model_->fda().granted; }

void SettingsPreview::setAccess(bool granted) {
    // The window probes again when it appears, so the home must agree.
    const std::filesystem::path mail = model_->home() / "Library/Mail";
    // The error_code overloads keep a failed create or remove from throwing; access then reports
    // whatever refreshAccess finds.
    std::error_code ignored;
    if (granted)
        std::filesystem::create_directories(mail, ignored);
    else
        std::filesystem::remove_all(mail, ignored);
    model_->refreshAccess();
    emit changed();
}

int SettingsPreview::tab() const { return model_->settingsTab(); }

void SettingsPreview::setTab(int tab) {
    model_->setSettingsTab(tab);
    emit changed();
}
