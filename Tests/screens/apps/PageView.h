/*
 * Builds one QML page from a module and type name inside a QQuickView sized 980 by 720, with a
 * presenter handed to it, so tests can draw the page and find its items by object name. The
 * constructor compiles and shows the page. draw renders two frames. all and collect search only
 * the visible part of the item tree.
 */
#pragma once

#include <vector>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

// One page of this folder on a presenter, drawn offscreen at the page size.
struct PageView {
    QQuickView view;
    QQuickItem* root = nullptr;

    PageView(const char* module, const char* type, QObject* presenter) {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(view.engine());
        // setData needs a URL to resolve the inline document against. The document itself only
        // imports the module and instantiates the type.
        component.setData(QStringLiteral("import %1\n%2 {}\n").arg(module, type).toUtf8(),
                          QUrl(QStringLiteral("file:///page.qml")));
        root = qobject_cast<QQuickItem*>(component.create());
        // On a QML error the test gets a failure carrying the engine's message, and root stays
        // null. This is why every caller asserts page.root before touching it.
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        // The presenter is set before the view takes the root and shows it, so the first frame is
        // already drawn against it.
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
    // A hidden item is skipped together with its whole subtree, because visibility is inherited.
    // Matches come out in depth-first order of the item tree.
    static void collect(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible()) continue;
            if (child->objectName() == name) found.push_back(child);
            collect(child, name, found);
        }
    }
    // Returns false as soon as the item or any ancestor is invisible. A null item counts as shown.
    static bool shown(const QQuickItem* item) {
        for (; item; item = item->parentItem())
            if (!item->isVisible()) return false;
        return true;
    }
};

