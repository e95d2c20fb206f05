#pragma once

#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "screens/RowList.h"

class AppModel;

// The Ignore List pane: the paths of the selected category, read from the
// store again whenever the model says the store changed.
class IgnorePresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The category titles, in the pane's order.
    Q_PROPERTY(QStringList categories READ categories CONSTANT)
    // Always one category selected; the pane starts at the first.
    Q_PROPERTY(int category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(bool canReset READ canReset NOTIFY pathsChanged)
    // The selected category's paths, with the roles name (the last part of
    // the path) and path, in stored order.
    Q_PROPERTY(RowList* paths READ paths CONSTANT)

public:
    explicit IgnorePresenter(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    static QStringList categories();
    int category() const { return category_; }
    // An index outside the list keeps the current category.
    void setCategory(int index);
    bool canReset() const { return paths_.count() > 0; }
    Rows<std::string>* paths() { return &paths_; }

    // Takes the row's path out of every category.
    Q_INVOKABLE void remove(int row);
    // Empties the selected category; asks nothing.
    Q_INVOKABLE void reset();

    Q_SIGNAL void modelChanged();
    Q_SIGNAL void categoryChanged();
    Q_SIGNAL void pathsChanged();

private:
    void reload();
    void stored();
    QPointer<AppModel> model_;
    int category_ = 0;
    static std::vector<Role<std::string>> roles();
    Rows<std::string> paths_{roles()};
};
