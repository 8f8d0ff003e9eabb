// Resource ids of Vorels-NIC: its own script (Vorels-NIC.rc) and the language libraries, which carry
// the same string and menu ids. The information panels keep their control ids in info/InfoIds.h and
// the pictures theirs in res/art/Art.rc.
#pragma once

// Icon, menu, toolbar.
#define IDR_MAINFRAME 128
#define IDR_MAIN_MENU 131
#define IDR_MAIN_TOOLBAR 132

// Dialog templates.
#define IDD_VOREL_TAP_TEST3_DIALOG 102
#define IDD_COUNTER_WINDOW 129
#define IDD_ALARM_REPORT 144
#define IDD_CHART 251
#define IDD_CAPTURE_REPORT_A 266
#define IDD_MEDIA_STATUS_A 267
#define IDD_MEDIA_STATUS_B 268
#define IDD_CAPTURE_REPORT_B 269
#define IDD_UPGRADE 303

// Pictures (drawn into res/art).
#define IDB_DEMO 187
#define IDB_SPLASH_STILL 265
#define IDB_TREE_IMAGES 268
#define IDB_TOOLBAR_CONNECTED 282
#define IDB_TOOLBAR_LOST 283
#define IDB_CONNECTED 288
#define IDB_DISCONNECTED 289
#define IDB_UNUSED_STATUS 337
#define IDR_GIF_SPLASH 261
#define IDR_GIF_CONNECTING 285

// Controls of the main dialog (template 102).
#define IDC_TREE_PLACEHOLDER 1027
#define IDC_DEVICE_TREE 123
#define IDC_PICTURE_DEMO 1040
#define IDC_EDIT_BOUND 1082
#define IDC_PICTURE_UNUSED 1098
#define IDC_PICTURE_SPLASH_ANIM 1154
#define IDC_PICTURE_SPLASH_STILL 1155
#define IDC_PANEL_TITLE 1163
#define IDC_PICTURE_CONNECTED 1165
#define IDC_PICTURE_CONNECTING 1166
#define IDC_PICTURE_DISCONNECTED 1167
#define IDC_CONNECTION_TEXT 1168
#define IDC_PANEL_FRAME 1214
#define IDC_PORT_CONFIG_GRID 1217
#define IDC_APPLY 1218

// Controls of the panels the main dialog holds.
#define IDC_COUNTER_TREE_PLACEHOLDER 1012
#define IDC_COUNTER_NOTE 1013
#define IDC_CAPTURE_LIST 1097
#define IDC_ALARM_LIST 1097
#define IDC_ALARM_CLEAR 1001
#define IDC_ALARM_SAVE 1002
#define IDC_ALARM_PORTS 1003
#define IDC_UPGRADE_PROGRESS 1185
#define IDC_UPGRADE_PATH 1186
#define IDC_UPGRADE_BROWSE 1187
#define IDC_UPGRADE_NOTICE 1196
#define IDC_UPGRADE_ELAPSED 1199
#define IDC_UPGRADE_STATUS 1202
#define IDC_UPGRADE_PERCENT 1203
#define IDC_UPGRADE_GRID 1204
#define IDC_UPGRADE_SYSTEM_GROUP 1205
#define IDC_UPGRADE_GRID_FRAME 1206
#define IDC_UPGRADE_BUTTON 1216

// Commands.
#define ID_FILE_EXIT 32771
#define ID_COUNTER_PAGE 32772
#define ID_HELP_ABOUT 32782
#define ID_HELP_WEB 32783
#define ID_CLEAR_COUNTER 32784
#define ID_PORT_A 32785
#define ID_PORT_B 32786
#define ID_PORT_A_AND_B 32787
#define ID_CHART 32798
#define ID_ALARM 32799
#define ID_NO_ACTION_1 32821
#define ID_NO_ACTION_2 32822
#define ID_RECONNECT 32823
#define ID_NO_ACTION_3 32825
#define ID_NO_ACTION_4 32826
#define ID_NO_ACTION_5 32835
#define ID_NO_ACTION_6 32836
#define ID_SAVE_COUNTER 32855
#define ID_LANGUAGE_ENGLISH 32880
#define ID_LANGUAGE_JAPANESE 32881
#define ID_LANGUAGE_ENGLISH_2 32882
#define ID_LANGUAGE_JAPANESE_2 32883
#define ID_FILE_EXIT_2 32891
#define ID_HELP_ABOUT_2 32895
#define ID_HELP_WEB_2 32896
#define ID_HELP_REQUIREMENTS 32901
#define ID_HELP_REQUIREMENTS_2 32902
#define ID_PORT_A_COUNTER 32904
#define ID_PORT_B_COUNTER 32905
#define ID_PORT_A_CHECKED 32907
#define ID_PORT_B_CHECKED 32908
#define ID_FILE_LOAD_CONFIG 32909
#define ID_FILE_SAVE_CONFIG 32910

// Strings (the language switch rewrites 1503-1535).
// A capture that filled the tester's store (its capacity in frames, grouped).
#define IDS_CAPTURE_LIMIT 1545
// Under the alarm report: which port each port line names.
#define IDS_ALARM_PORTS 1546
#define IDS_CLEAR_QUESTION 1501
#define IDS_QUIT_QUESTION 1502
#define IDS_RECONNECT 1503
#define IDS_CLEAR_COUNTER 1504
#define IDS_SAVE_COUNTER 1505
#define IDS_INFORMATION 1506
#define IDS_SYSTEM_INFORMATION 1507
#define IDS_FPGA_UPGRADE 1510
#define IDS_COUNTER_PORT_A 1513
#define IDS_COUNTER_PORT_B 1514
#define IDS_PORT_CONFIGURATION 1515
#define IDS_FIRMWARE_UPGRADE 1517
#define IDS_SYSTEM_UPGRADE 1518
#define IDS_PORT 1519
#define IDS_CONNECTED 1520
#define IDS_LINK 1521
#define IDS_SPEED 1522
#define IDS_TYPE 1523
#define IDS_FLOW_CONTROL 1524
#define IDS_MEDIA 1529
#define IDS_REQUIREMENTS_TITLE 1530
#define IDS_REQUIREMENTS_PLATFORM 1531
#define IDS_MODEL 1532
#define IDS_FIRMWARE 1533
#define IDS_APPLY 1534
#define IDS_VERSION 1535
#define IDS_FPGA_COMPLETE 1536
#define IDS_QUIT_STALLED_UPGRADE 1537
#define IDS_UPGRADE_FLASH_WARNING 1570
#define IDS_UPGRADE_STALLED 1571
#define IDS_UPGRADE_ENDED_EARLY 1572
// The upgrade page's note of a download refused before anything was sent.
#define IDS_UPGRADE_REFUSED 1579
// The counter page's note while its rows are not live.
#define IDS_COUNTER_REFRESH_HELD 1573
#define IDS_COUNTER_READING_STOPPED 1574
#define IDS_COUNTER_NOT_ANSWERING 1575
#define IDS_COUNTER_ANSWERING_AGAIN 1576
// The connection text while a connected tester does not answer, and once it answers again.
#define IDS_NOT_RESPONDING 1577
#define IDS_RESPONDING_AGAIN 1578
// A capture whose upload was cut short: the frames that came and those the tester held (grouped).
#define IDS_CAPTURE_UPLOAD_CUT 1580
// The connection text while a Reconnect connects and once the tester is lost, and Reconnect's box.
#define IDS_CONNECTING 1581
#define IDS_DISCONNECTED 1582
#define IDS_RECONNECTED 1583
// The question before a Reconnect (a connect clears the tester's counters), and what Clear Counter
// says when the tester's counters cannot be reached.
#define IDS_RECONNECT_QUESTION 1584
#define IDS_NOTHING_CLEARED 1585

// The Windows 7 flash library's progress message.
#define WM_FPGA_PROGRESS 0x52C
