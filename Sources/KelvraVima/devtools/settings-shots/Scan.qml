import QtQuick

ShotPage { tab: 1 }
