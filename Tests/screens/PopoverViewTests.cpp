/*
 * Renders the menu-bar popover QML offscreen on a presenter wired to a fixture model and a
 * monitor, then checks which parts show and that every visible text fits. The PopoverView fixture
 * builds the component and hands it the presenter, and draw() settles the layout. fittingTexts
 * then walks the text items and fails on any that is truncated or spills outside the popover. Each
 * test forces a language before building the view and clears it at the end, so the next test
 * starts unforced.
 */
#include <memory>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "Scene.h"
#include "foundation/Localization.h"
#include "model/ModelFixture.h"
#include "screens/menubar/MonitorModel.h"
#include "screens/menubar/PopoverPresenter.h"
#include "support/ByteUnits.h"

namespace {

// The popover view on a presenter fed fixture values, rendered offscreen.
struct PopoverView {
    ModelFixture m;
    std::unique_ptr<AppModel> model = m.make();
    // The monitor takes the fixture home's environment and an empty second argument; tests push
    // readings into it later through setR.
    MonitorModel monitor{m.home.environment(), {}};
    PopoverPresenter presenter;
    QQuickView view;
    QQuickItem* root = nullptr;

    PopoverView() {
        // The model and monitor are attached before the component is created, so the presenter
        // already has both sources when the QML binds to it.
        presenter.setModel(model.get());
        presenter.setMonitor(&monitor);
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine());
        // The popover comes from an inline document that imports the module and instantiates the
        // type; the file URL only gives the component a base location, and no file is read from
        // it.
        component.setData("import KelvraVima.MenuBar\nPopoverView {}\n", QUrl(QStringLiteral("file:///popover.qml")));
        root = qobject_cast<QQuickItem*>(component.create());
        // On a failed create the QML error text goes into the test report and root stays null,
        // which each test guards with ASSERT_TRUE before drawing.
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root->setProperty("presenter", QVariant::fromValue<QObject*>(&presenter));
        // setContent adopts the root that was already created, so it joins the view's scene; the
        // empty URL means nothing is loaded from a source.
        view.setContent(QUrl(), &component, root);
    }
    // Lays the popover out at its own size and draws it once.
    void draw() {
        view.show();
        // The layouts settle when the scene is polished: twice, since the
        // height follows the width the first pass gives.
        for (int pass = 0; pass < 2; ++pass) {
            (void)view.grabWindow();
            // Each pass resizes the root and window to the implicit size measured on the pass
            // before: the first fixes the width, and the second picks up the height that width
            // produces.
            root->setSize(QSizeF(root->implicitWidth(), root->implicitHeight()));
            view.resize(int(root->width()), int(root->height()));
        }
        (void)view.grabWindow();
    }
    // Looks the item up by objectName among root's descendants; a name that matches nothing yields
    // null.
    QQuickItem* named(const char* name) const { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); }
};

// An item counts as shown only if it and every ancestor up to the top are visible; a null item
// never enters the loop and so counts as shown.
bool shown(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (!item->isVisible()) return false;
    return true;
}

// The shown texts, each checked to lie inside the popover without being cut.
std::vector<std::string> fittingTexts(QQuickItem* root) {
    const std::vector<QQuickItem*> items = texts(root);
    std::vector<std::string> found;
    // The popover's own rectangle, against which each text's box is compared after being mapped to
    // scene coordinates.
    const QRectF page(0, 0, root->width(), root->height());
    for (QQuickItem* text : items) {
        QString shownText = text->property("text").toString();
        // Empty texts are neither checked nor listed.
        if (shownText.isEmpty()) continue;
        // Korean running text carries word joiners between its letters.
        const std::string label = shownText.remove(QChar(0x2060)).toStdString();
        found.push_back(label);
        EXPECT_FALSE(text->property("truncated").toBool()) << label;
        const QRectF box = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        // Half a pixel of slack on each side lets a box that sits flush with an edge pass despite
        // rounding, e.g. one ending at 320.3 in a 320-wide popover.
        EXPECT_TRUE(page.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box)) << label;
    }
    return found;
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

TEST(PopoverView, WithoutAReadingTheGradeTheIndicatorAndTheFooterStand) {
    Lang::setForced(std::string("en"));
    PopoverView p;
    ASSERT_TRUE(p.root);
    p.draw();
    // 320 is the width the popover settles on after draw() applies its implicit size.
    EXPECT_EQ(p.root->width(), 320);
    EXPECT_TRUE(shown(p.named("waiting")));
    EXPECT_FALSE(shown(p.named("tiles")));
    EXPECT_TRUE(shown(p.named("openMain")));
    const auto texts = fittingTexts(p.root);
    EXPECT_TRUE(has(texts, "Not checked yet"));
    EXPECT_TRUE(has(texts, "Open Kelvra Vima"));
    Lang::setForced(std::nullopt);
}

TEST(PopoverView, EveryIssueAndDriveFitsTheNarrowColumnInKorean) {
    Lang::setForced(std::string("ko"));
    PopoverView p;
    ASSERT_TRUE(p.root);
    p.m.settings->set("bigDisksOnly", false);
    Reading r;
    // A CPU reading of 0.374 is expected to appear as the text "37%".
    r.cpu = 0.374;
    // 40 GB free out of 1000 GB, which is below the 100 GB level named in the warning expected
    // below.
    r.diskFree = 40 * GB;
    r.diskTotal = 1000 * GB;
    r.bluetooth = {{"Magic Mouse", 12}};
    r.drives = {{"Time Machine Backups Drive", "/media/tm", 5 * GB, 4000 * GB}};
    // These values together load the popover with several issues at once, so the narrow column is
    // checked at its fullest in the longer Korean wording.
    r.smartOK = false;
    r.wifiSecurity = "WEP";
    r.pressure = "critical";
    r.battery = 10;
    r.charging = false;
    r.trashBytes = 3 * GB;
    p.monitor.setR(r);
    p.draw();
    EXPECT_FALSE(shown(p.named("waiting")));
    EXPECT_TRUE(shown(p.named("tiles")));
    const auto texts = fittingTexts(p.root);
    for (const char* expected : {"37%", "배터리 사용", "약함(WEP)", "Time Machine Backups Drive", "추출",
                                 "시동 디스크가 SMART 문제를 보고합니다.", "디스크 여유 공간이 100GB 미만입니다."})
        EXPECT_TRUE(has(texts, expected)) << expected;
    Lang::setForced(std::nullopt);
}
