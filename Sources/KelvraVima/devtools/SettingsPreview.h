#pragma once

#include <memory>

#include <QObject>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class AppModel;

// For screenshot pages only: a model over an empty home and settings in a
// temporary folder, fed the values a page wants to show. It asks, posts and
// opens nothing.
class SettingsPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ model CONSTANT)
    // Setting key to value, stored before the page reads them.
    Q_PROPERTY(QVariantMap values READ values WRITE setValues NOTIFY changed)
    // Category name to a list of ignored paths.
    Q_PROPERTY(QVariantMap ignored READ ignored WRITE setIgnored NOTIFY changed)
    Q_PROPERTY(bool access READ access WRITE setAccess NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)

public:
    explicit SettingsPreview(QObject* parent = nullptr);
    ~SettingsPreview() override;

    QObject* model() const;
    QVariantMap values() const { return values_; }
    void setValues(const QVariantMap& values);
    QVariantMap ignored() const { return ignored_; }
    void setIgnored(const QVariantMap& ignored);
    bool access() const;
    void setAccess(bool granted);
    int tab() const;
    void setTab(int tab);

    Q_SIGNAL void changed();

private:
    QTemporaryDir folder_;
    std::unique_ptr<AppModel> model_;
    QVariantMap values_;
    QVariantMap ignored_;
};
