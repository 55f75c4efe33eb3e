import QtQuick
import Palimor.Ui

// The picture of a download: its logo, with the initials of the series or title in its place.
RemotePoster {
    property bool series: false
    property string initials

    width: 96
    height: 54
    radius: 8
    icon: series ? "tv" : "movie"
    label: initials
}
