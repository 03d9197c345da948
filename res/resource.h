// Resource ids of the program's dialogs, controls and icon.
#pragma once

// Ties the controls in the dialog templates to numbers, which repeat between the two dialogs: 1002
// is IDC_INFO in one and IDC_X in the other.
constexpr int IDR_MAINFRAME = 128;

constexpr int IDD_CAPTURE = 102;
constexpr int IDC_START = 1000;
constexpr int IDC_CFG = 1001;
constexpr int IDC_INFO = 1002;
constexpr int IDC_ENTER_SINK = 1009;

constexpr int IDD_CONFIG = 103;
constexpr int IDC_X = 1002;
constexpr int IDC_Y = 1003;
constexpr int IDC_W = 1004;
constexpr int IDC_H = 1005;
constexpr int IDC_IMGBASE = 1006;
constexpr int IDC_PAUSE = 1007;
constexpr int IDC_BMP = 1008;
constexpr int IDC_JPG = 1009;
constexpr int IDC_QUALITY = 1010;
// Not adjacent to IDC_JPG: 1010 is the quality edit, so a range from IDC_BMP to IDC_PNG would
// include it.
constexpr int IDC_PNG = 1011;
constexpr int IDC_AUTOPAUSE = 1020;
constexpr int IDC_PICK = 1025;
constexpr int IDC_SHOW = 1026;
constexpr int IDC_STOP_TITLE = 1012;
constexpr int IDC_STOP_PICTURE = 1013;
constexpr int IDC_FIRST_KEY = 1014;
constexpr int IDC_NEXT_KEY = 1015;
constexpr int IDC_MAX_FRAMES = 1016;
constexpr int IDC_RUN_LOG = 1030;
constexpr int IDC_DOC_NONE = 1040;
constexpr int IDC_DOC_PDF = 1041;
// This and IDC_OCR_LANG are in the template only with both pdf and ocr.
constexpr int IDC_DOC_SEARCHABLE = 1042;
constexpr int IDC_OCR_LANG = 1043;
