import QtQuick

ShotPage { tab: 2; values: ({ remindEvery: 14, trashGB: 5 }) }
