import QtQuick

ShotPage { tab: 5; ignored: ({}) }
