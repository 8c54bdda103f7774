// The plug-in's string resources. The resource script reads the macros; the
// code reads the constants.
#pragma once

#define VELGRATH_IDS_LIBDESCRIPTION 1
#define VELGRATH_IDS_CATEGORY 2
#define VELGRATH_IDS_CLASS_NAME 3

#define VELGRATH_TEXT_LIBDESCRIPTION "Importer for NIF files"
#define VELGRATH_TEXT_CATEGORY "Quendrel"
#define VELGRATH_TEXT_CLASS_NAME "Velgrath"

#ifndef RC_INVOKED
inline constexpr unsigned IDS_LIBDESCRIPTION_ID = VELGRATH_IDS_LIBDESCRIPTION;
inline constexpr unsigned IDS_CATEGORY_ID = VELGRATH_IDS_CATEGORY;
inline constexpr unsigned IDS_CLASS_NAME_ID = VELGRATH_IDS_CLASS_NAME;

inline constexpr char LibDescriptionString[] = VELGRATH_TEXT_LIBDESCRIPTION;
inline constexpr char CategoryString[] = VELGRATH_TEXT_CATEGORY;
inline constexpr char ClassNameString[] = VELGRATH_TEXT_CLASS_NAME;
#endif
