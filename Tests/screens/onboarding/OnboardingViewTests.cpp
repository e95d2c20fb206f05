#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "foundation/Localization.h"
#include "screens/onboarding/OnboardingPresenter.h"

namespace {

// The flow's view on a presenter over a fixture model, drawn offscreen in
// the main window's card.
struct FlowView {
    ModelFixture f;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<OnboardingPresenter> presenter;
    QQuickView view;
    QQuickItem* root = nullptr;

    // With `standardAdmin` the model has the administrator the program
    // wires itself with, over the fixture's root, which has no prompt program.
    explicit FlowView(int step, std::filesystem::path videoFolder = VIMA_RESOURCE_DIR, bool standardAdmin = false) {
        // A Mail folder closed to the program: Full Disk Access is off.
        f.home.text("Library/Mail", "not a folder\n");
        ModelWiring w = f.wiring();
        if (standardAdmin) standardAdministrator(w.env);
        model = std::make_unique<AppModel>(std::move(w));
        model->setOnboarding(step);
        presenter = std::make_unique<OnboardingPresenter>(
            model.get(), OnboardingPresenter::Wiring{.timer = [](auto, auto) { return Running(); },
                                                     .videoFolders = {std::move(videoFolder)},
                                                     .updater = {}});
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine());
        component.setData("import KelvraVima.Onboarding\nOnboardingView {}\n", QUrl(QStringLiteral("file:///flow.qml")));
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        root->setProperty("presenter", QVariant::fromValue<QObject*>(presenter.get()));
        view.setContent(QUrl(), &component, root);
        view.resize(1200, 720);
        root->setSize(QSizeF(1200, 720));
    }
    QImage draw() {
        view.show();
        (void)view.grabWindow();
        return view.grabWindow();
    }
    QQuickItem* named(const char* name) const { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); }
};

bool shown(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (!item->isVisible()) return false;
    return true;
}

TEST(OnboardingView, EachPageDrawsItsPartsInsideTheCardInBothLanguages) {
    struct Case {
        int step;
        const char* page;
        std::vector<const char*> parts;
    };
    const Case cases[] = {
        {1, "terms", {"agree", "agreement", "quit", "next"}},
        {2, "accessRequest", {"caption", "skip", "allow"}},
        {4, "consent", {"menuAtLogin", "reminder", "statistics", "adminNote", "continue"}},
        {5, "tour", {"dots", "skipTour", "tourNext"}},
        {6, "newsletter", {"email", "notNow", "subscribe"}},
    };
    for (const char* lang : {"en", "ko"}) {
        Lang::setForced(lang);
        for (const Case& c : cases) {
            FlowView v(c.step);
            ASSERT_TRUE(v.root);
            const QImage image = v.draw();
            EXPECT_FALSE(image.isNull());
            ASSERT_TRUE(v.named(c.page)) << c.page;
            for (const char* part : c.parts) {
                QQuickItem* item = v.named(part);
                ASSERT_TRUE(item) << c.page << " " << part;
                EXPECT_TRUE(shown(item)) << c.page << " " << part;
                const QRectF box = item->mapRectToItem(v.root, item->boundingRect());
                EXPECT_LE(box.right(), 1200.5) << lang << " " << c.page << " " << part;
                EXPECT_LE(box.bottom(), 720.5) << lang << " " << c.page << " " << part;
            }
            // The title and text wrap inside their column.
            for (const char* text : {"title", "text"}) {
                QQuickItem* item = v.named(c.page)->findChild<QQuickItem*>(QString::fromLatin1(text));
                ASSERT_TRUE(item);
                EXPECT_LE(item->property("contentWidth").toReal(), 520.5) << lang << " " << c.page << " " << text;
            }
        }
    }
    Lang::setForced(std::nullopt);
}

TEST(OnboardingView, NextFollowsTheBoxAndTheUpdaterRowIsHidden) {
    FlowView terms(1);
    terms.draw();
    QQuickItem* next = terms.named("next");
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_LT(next->opacity(), 0.5);
    terms.presenter->setAgreed(true);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->opacity(), 1.0);

    FlowView consent(4);
    consent.draw();
    ASSERT_TRUE(consent.named("autoUpdate"));
    EXPECT_FALSE(shown(consent.named("autoUpdate")));

    FlowView tour(5);
    tour.draw();
    EXPECT_FALSE(shown(tour.named("back")));
    tour.presenter->tourNext();
    EXPECT_TRUE(shown(tour.named("back")));
}

// Where the system has no administrator prompt, the setup page does not
// promise one.
TEST(OnboardingView, TheConsentPromisesNoPasswordPromptWhereThereIsNone) {
    Lang::setForced("en");
    FlowView v(4, VIMA_RESOURCE_DIR, true);
    v.draw();
    QQuickItem* note = v.named("adminNote");
    ASSERT_TRUE(note);
    EXPECT_TRUE(shown(note));
    EXPECT_EQ(note->property("text").toString().toStdString(),
              "Tasks that need an administrator cannot run here: there is no administrator prompt on this system "
              "(/usr/bin/pkexec is missing).");
    Lang::setForced(std::nullopt);
}

TEST(OnboardingView, TheAgreementBoxSitsOnTheCentreOfTheSentencesFirstLine) {
    for (const char* lang : {"en", "ko"}) {
        Lang::setForced(lang);
        FlowView terms(1);
        terms.draw();
        QQuickItem* box = terms.named("agree");
        QQuickItem* sentence = terms.named("agreement");
        ASSERT_TRUE(box && sentence);
        // The lines of the sentence as laid out, fallback faces included.
        const qreal line = sentence->property("contentHeight").toReal() / std::max(1, sentence->property("lineCount").toInt());
        const qreal boxCentre = box->mapToScene(QPointF(0, box->height() / 2)).y();
        const qreal lineCentre = sentence->mapToScene(QPointF(0, line / 2)).y();
        EXPECT_NEAR(boxCentre, lineCentre, 1) << lang;
    }
    Lang::setForced(std::nullopt);
}

// Until the player has a frame, the film's page shows the art, not black.
TEST(OnboardingView, TheFilmsPageShowsTheArtUntilItsFirstFrame) {
    FlowView v(3);
    const QImage image = v.draw();
    QQuickItem* art = v.named("filmArt");
    ASSERT_TRUE(art);
    QQuickItem* output = v.named("output");
    ASSERT_TRUE(output);
    // The art stands in exactly while the film has no frame.
    const bool framed = output->property("sourceRect").toRectF().width() > 0;
    EXPECT_EQ(shown(art), !framed);
    if (!framed) {
        const QPoint centre = art->mapToScene(QPointF(art->width() / 2, art->height() / 2)).toPoint();
        EXPECT_NE(image.pixelColor(centre), QColor(Qt::black));
    }
}

// The disabled Next stands out from the ground and its label from its fill,
// in dark mode too.
TEST(OnboardingView, TheDisabledNextStaysReadableInBothAppearances) {
    auto distance = [](QColor a, QColor b) {
        return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
    };
    for (const char* appearance : {"light", "dark"}) {
        qputenv("KELVRA_VIMA_APPEARANCE", appearance);
        FlowView terms(1);
        const QImage image = terms.draw();
        qunsetenv("KELVRA_VIMA_APPEARANCE");
        QQuickItem* next = terms.named("next");
        ASSERT_TRUE(next);
        ASSERT_FALSE(next->isEnabled());
        auto at = [&](QQuickItem* item, qreal x, qreal y) {
            return image.pixelColor(item->mapToScene(QPointF(x, y)).toPoint());
        };
        const QColor ground = at(next, -6, next->height() / 2);
        const QColor fill = at(next, 10, next->height() / 2);
        auto* label = next->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(label);
        double inked = 0;
        for (qreal y = 0; y < label->height(); ++y)
            for (qreal x = 0; x < label->width(); ++x) inked = std::max(inked, distance(at(label, x, y), fill));
        EXPECT_GE(distance(fill, ground), 30) << appearance;
        EXPECT_GE(inked, 30) << appearance;
    }
}

TEST(OnboardingView, TheNewsletterNoteShowsOnlyWithANoteAndSubscribeWaitsForAnAddress) {
    FlowView v(6);
    v.draw();
    EXPECT_FALSE(shown(v.named("note")));
    QQuickItem* subscribe = v.named("subscribe");
    ASSERT_TRUE(subscribe);
    EXPECT_FALSE(subscribe->isEnabled());
    v.presenter->setEmail(QStringLiteral("me@example.com"));
    EXPECT_TRUE(subscribe->isEnabled());
}

// A film the player cannot decode (a missing codec looks the same to it)
// fails while its page is being made: the flow moves on at the error, not at
// the watchdog (which never fires here), and the page shown follows.
TEST(OnboardingView, AFilmThatCannotBePlayedMovesOnAtTheError) {
    ScratchFolder films{"films"};
    std::ofstream(films / "Intro.mp4") << "not a film, only its name";
    FlowView v(3, films.path());
    v.draw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.model->onboarding() == std::optional<int>(4); }, 30000));
    EXPECT_EQ(v.presenter->page(), QStringLiteral("consent"));
    // What the flow's Loader shows, not only what the model says.
    auto shows = [&] {
        auto* page = v.named("pages")->property("item").value<QQuickItem*>();
        return page ? page->objectName() : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows() == QStringLiteral("consent"); }, 5000)) << shows().toStdString();
}

}  // namespace
