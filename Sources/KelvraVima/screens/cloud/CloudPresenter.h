#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "design/Desktop.h"
#include "model/AppModel.h"
#include "screens/RowList.h"

namespace CloudRules {
// A card shows no more rows than this; the others still count in its total.
inline constexpr std::size_t maxRows = 50;
std::string onThisMac(std::int64_t bytes);
}  // namespace CloudRules

// The logic of the Cloud Cleanup screen: its face, the provider cards with
// their first file rows, the note and the ticks. The view binds to it; it
// reads and writes the model it is handed.
class CloudPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(RowList* providers READ providers CONSTANT)
    // Show in Finder of the file rows.
    Q_PROPERTY(Revealer* revealer READ revealer CONSTANT)
public:
    explicit CloudPresenter(AppModel* model, QObject* parent = nullptr);

    QString face() const;
    bool busy() const;
    bool hasNote() const;
    QString note() const;
    bool empty() const;
    Records* providers() { return &providers_; }
    Revealer* revealer() { return &revealer_; }

    Q_INVOKABLE void tick(const QString& path, bool on);
    Q_INVOKABLE void dismissNote();
    Q_INVOKABLE void scanAgain();

    Q_SIGNAL void changed();

private:
    void refresh();

    QPointer<AppModel> model_;
    Revealer revealer_;
    // Each provider's "rows" are records with path, name, sizeText, ticked.
    Records providers_{{"id", "name", "total", "hasFiles", "rows"}};
};
