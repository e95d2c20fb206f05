import QtQuick

ShotPage { tab: 5 }
