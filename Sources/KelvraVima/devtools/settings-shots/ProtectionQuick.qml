import QtQuick

ShotPage { tab: 4; values: ({ scanMode: "quick" }) }
