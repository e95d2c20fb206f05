#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "screens/apps/AppsPresenter.h"
#include "screens/cloud/CloudPresenter.h"
#include "screens/spacelens/SpaceLensPresenter.h"

namespace {

// One page of this folder on a presenter, drawn offscreen at the page size.
struct PageView {
    QQuickView view;
    QQuickItem* root = nullptr;

    PageView(const char* module, const char* type, QObject* presenter) {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine());
        component.setData(QStringLiteral("import %1\n%2 {}\n").arg(module, type).toUtf8(),
                          QUrl(QStringLiteral("file:///page.qml")));
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root->setProperty("presenter", QVariant::fromValue(presenter));
        view.setContent(QUrl(), &component, root);
        view.resize(980, 720);
        root->setSize(QSizeF(980, 720));
        view.show();
        draw();
    }
    void draw() {
        for (int pass = 0; pass < 2; ++pass) (void)view.grabWindow();
    }
    // The shown items of that name, through the tree of items as drawn.
    std::vector<QQuickItem*> all(const char* name) const {
        std::vector<QQuickItem*> found;
        collect(root, QString::fromLatin1(name), found);
        return found;
    }
    static void collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible()) continue;
            if (child->objectName() == name) found.push_back(child);
            collect(child, name, found);
        }
    }
    static bool shown(const QQuickItem* item) {
        for (; item; item = item->parentItem())
            if (!item->isVisible()) return false;
        return true;
    }
};

struct English {
    English() { Lang::setForced("en"); }
    ~English() { Lang::setForced(std::nullopt); }
};

AppInfo app(std::string name, std::string id) {
    AppInfo a;
    a.name = std::move(name);
    a.bundleID = std::move(id);
    a.path = "/Applications/" + a.name + ".app";
    return a;
}

}  // namespace

TEST(AppsView, TheUpdaterShowsTheVitalTagAndTheSelectedAppItsRunningWarning) {
    English en;
    ModelFixture f;
    auto model = f.make();
    auto running = std::make_shared<ScriptedApps>();
    running->running = {RunningApp{"com.example.editor", "Editor", std::nullopt, true, {1}}};
    AppsPresenter presenter(model.get(), running);
    model->setApps({app("Editor", "com.example.editor")});
    model->setAppSection(AppSection::updates);
    model->setUpdates({AppUpdate{"/Applications/Editor.app", "Editor", "1", "2", "https://example.com", true}});
    PageView page("KelvraVima.Apps", "AppsView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_EQ(page.all("vital").size(), 1u);
    EXPECT_TRUE(page.all("upToDate").empty());

    model->setAppSection(AppSection::uninstaller);
    model->setSelectedApp(model->apps()[0]);
    page.draw();
    EXPECT_EQ(page.all("runningWarning").size(), 1u);
    EXPECT_TRUE(page.all("noSelection").empty());
}

TEST(SpaceLensView, TheHomeFolderHasNoBackAndTickedBubblesAThickRing) {
    English en;
    ModelFixture f;
    auto model = f.make();
    SpaceLensPresenter presenter(model.get());
    model->setLensFolder(model->home());
    model->setLensItems({LensItem{model->home() / "Movies", 3000, true, false},
                         LensItem{model->home() / "a.txt", 1000, false, false}});
    model->setLensTicked({(model->home() / "Movies").string()});
    PageView page("KelvraVima.SpaceLens", "SpaceLensView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_TRUE(page.all("back").empty());
    const auto rings = page.all("ring");
    ASSERT_EQ(rings.size(), 2u);
    std::vector<double> widths;
    for (QQuickItem* ring : rings) widths.push_back(ring->property("border").value<QObject*>()->property("width").toDouble());
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<double>{1, 3}));

    presenter.setBubbles(false);
    page.draw();
    for (QQuickItem* bar : page.all("bar")) EXPECT_GE(bar->width(), 2);
}

TEST(CloudView, AProviderOfSixtyFilesShowsFiftyRows) {
    English en;
    ModelFixture f;
    auto model = f.make();
    CloudPresenter presenter(model.get());
    CloudProvider p{"dropbox", "Dropbox", "/cloud", {}};
    for (int i = 0; i < 60; ++i) p.files.push_back(CloudFile{"/cloud/f" + std::to_string(i), 1000, {}});
    model->setCloud(std::vector<CloudProvider>{p});
    model->setCloudNote(std::string("1 files could not be unsynced: busy"));
    PageView page("KelvraVima.Cloud", "CloudView", &presenter);
    ASSERT_TRUE(page.root);
    EXPECT_EQ(page.all("fileRow").size(), 50u);
    EXPECT_EQ(page.all("note").size(), 1u);
    EXPECT_TRUE(page.all("empty").empty());
}
