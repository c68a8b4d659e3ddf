#ifndef FIXTURE_IDS_H
#define FIXTURE_IDS_H
#define IDC_LIST 2001  // the list
#define IDC_EDIT 0x7E4 /* 2020 */
#define IDC_SPIN (IDC_EDIT + 20)
int NotAResourceStatement(void);
#endif
