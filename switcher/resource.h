// resource.h - identifiers of hopvane's resources and menu commands.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDI_HOPVANE_WINDOW 107
#define IDI_HOPVANE 108
#define IDI_SCC_DISABLED 109
#define IDM_HOPVANE 109
#define IDA_HOPVANE 109
#define IDD_ABOUTBOX 131

#define IDS_CLASS_NAME 109
#define IDS_REGISTRY_ERROR 110
#define IDS_ERROR_CAPTION 111
#define IDS_START_PATTERN 32773
#define IDS_SCC_DISABLED 32774

#define IDM_ABOUT 104
#define IDM_EXIT 105
#define IDM_SETTINGS 32771
#define IDM_AUTOSTART 32772

// One command per provider entry (index 0 to 99) in each menu.
#define IDM_SELECT_FIRST 2000
#define IDM_START_FIRST 2100
#define IDM_PER_MENU 100
