#pragma once

#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include "model/AppModel.h"
#include "screens/RowList.h"
#include "screens/spacelens/SpaceLensRules.h"

// The logic of the space map: its face, the folder header, the list rows
// and the bubbles, and the walks into and out of folders. The view binds to
// it; it reads and writes the model it is handed.
class SpaceLensPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showsBack READ showsBack NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString purgeable READ purgeable NOTIFY changed)
    Q_PROPERTY(bool bubbles READ bubbles WRITE setBubbles NOTIFY changed)
    Q_PROPERTY(RowList* items READ items CONSTANT)
    Q_PROPERTY(RowList* circles READ circles CONSTANT)
    // The bytes of every child of the folder, at least 1: the bars' whole.
    Q_PROPERTY(double total READ total NOTIFY changed)
    Q_PROPERTY(double mapWidth READ mapWidth WRITE setMapWidth NOTIFY mapChanged)
    Q_PROPERTY(double mapHeight READ mapHeight WRITE setMapHeight NOTIFY mapChanged)
    // The outcome of the last removal, as the other places show theirs.
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QVariantMap result READ result NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(QString resultBatch READ resultBatch NOTIFY changed)
    Q_PROPERTY(QString lastBatch READ lastBatch NOTIFY changed)
public:
    // `volume` reads the capacities of the home folder's volume (absent:
    // this system's, which has no purgeable space).
    explicit SpaceLensPresenter(AppModel* model, SpaceLensRules::VolumeReader volume = {}, QObject* parent = nullptr);

    QString face() const;
    QString title() const;
    bool showsBack() const;
    bool busy() const;
    QString purgeable() const;
    bool bubbles() const { return bubbles_; }
    void setBubbles(bool on);
    double total() const { return double(total_); }
    Records* items() { return &items_; }
    Records* circles() { return &circles_; }
    double mapWidth() const { return width_; }
    void setMapWidth(double width);
    double mapHeight() const { return height_; }
    void setMapHeight(double height);

    bool hasResult() const;
    QVariantMap result() const;
    bool canUndo() const;
    QString resultBatch() const;
    QString lastBatch() const;

    const std::vector<SpaceLensRules::Bubble>& placed() const { return placed_; }

    Q_INVOKABLE void back();
    // Opens the item when it is a folder; files stay where they are.
    Q_INVOKABLE void open(const QString& path);
    Q_INVOKABLE void tick(const QString& path, bool on);
    // The bubble under a point of the map, -1 for none.
    Q_INVOKABLE int bubbleAt(double x, double y) const;
    // The width of an item's bar in the room the row leaves it; the total is
    // passed in so that a bar follows it as children come and go.
    Q_INVOKABLE double barWidth(double bytes, double total, double available) const;
    // The entry of a bubble's context menu.
    Q_INVOKABLE QString menuEntry(const QString& path) const;
    Q_INVOKABLE void undo();
    Q_INVOKABLE void dismissResult();

    Q_SIGNAL void changed();
    // The map was given another size; only the bubbles move.
    Q_SIGNAL void mapChanged();

private:
    void refresh();
    void layout();

    QPointer<AppModel> model_;
    SpaceLensRules::VolumeReader volume_;
    bool bubbles_ = true;
    bool ownResult_ = false;
    double width_ = 0;
    double height_ = 0;
    std::int64_t total_ = 1;
    // Read once per folder shown, not each time the header is drawn.
    std::optional<std::int64_t> purgeable_;
    std::vector<SpaceLensRules::Bubble> placed_;
    Records items_{{"path", "name", "folder", "sizeText", "ticked", "bytes"}};
    Records circles_{{"path", "name", "label", "folder", "sizeText", "ticked", "x", "y", "d", "labelled", "nameSize", "namePixels",
                         "sizeSize", "tip"}};
};
