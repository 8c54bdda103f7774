// The plug-in's string resources.
#pragma once

inline constexpr unsigned IDS_LIBDESCRIPTION_ID = 1;
inline constexpr unsigned IDS_CATEGORY_ID = 2;
inline constexpr unsigned IDS_CLASS_NAME_ID = 3;

inline constexpr char LibDescriptionString[] = "Importer for NIF files";
inline constexpr char CategoryString[] = "Quendrel";
inline constexpr char ClassNameString[] = "Velgrath";
