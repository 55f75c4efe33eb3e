import QtQuick

// A focus group around a long list: it cannot take focus itself and lets every key pass.
FocusScope {
    activeFocusOnTab: false
}
