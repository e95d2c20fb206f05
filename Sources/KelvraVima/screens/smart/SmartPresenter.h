#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "screens/RowList.h"

class AppModel;

// What the Smart Vima page shows, read from the application model: its
// stage, the five cards and the recommendations under the intro. The views
// lay it out; every word, figure and order is chosen here.
class SmartPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model (an AppModel); the page follows its changes.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The most recommendations listed.
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)

    // "intro", "scanning", "results", "running" or "done".
    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    // The index of the running card, -1 when none runs.
    Q_PROPERTY(int active READ active NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    // The small line under the running card's headline.
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString stopNote READ stopNote NOTIFY changed)
    Q_PROPERTY(RowList* cards READ cards CONSTANT)
    Q_PROPERTY(RowList* recommendations READ recommendations CONSTANT)

public:
    explicit SmartPresenter(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    int limit() const { return limit_; }
    void setLimit(int limit);

    QString stage() const;
    int active() const;
    bool done() const;
    QString header() const;
    QString phase() const;
    QString stopNote() const;
    Records* cards() { return &cards_; }
    Records* recommendations() { return &recommendations_; }

    // The wide card of the row holding card `index`: the running card when
    // it is in that row, else the row's first card.
    static bool wide(int index, int active);

    // A card's button: its place.
    Q_INVOKABLE void review(int index);
    // The header's button: the activity history.
    Q_INVOKABLE void viewLog();
    // A recommendation's button, by the factor's name.
    Q_INVOKABLE void follow(const QString& factor);
    Q_INVOKABLE void dismissStopNote();

    Q_SIGNAL void modelChanged();
    Q_SIGNAL void limitChanged();
    Q_SIGNAL void changed();
    Q_SIGNAL void phaseChanged();

private:
    void rebuild();
    void rebuildRecommendations();
    // Gathers the health factors again: the Mac may have changed since the
    // report was made (the Trash emptied, the Mac restarted).
    void refreshFactors();

    QPointer<AppModel> model_;
    int limit_ = 3;
    Records cards_;
    Records recommendations_;
};
