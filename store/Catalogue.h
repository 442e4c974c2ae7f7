#pragma once

// The statement catalogue: every SQL text the program runs, as it stands. Only
// the store's own files (and its tests) include it: no other folder runs SQL.
namespace norvessa::sql {

// The window's statements.
inline constexpr const char* SelectAllClips = "Select * from ClipsData;";
inline constexpr const char* SelectClipContent = "Select Content from ClipsData where ID = ?;";
inline constexpr const char* InsertClip =
    "insert into ClipsData (ID, Title, Creator, TimeStamp, DataFormat, Size, Content) Values(?, ?, ?, ?, ?, "
    "?, "
    "?);";
inline constexpr const char* DeleteClip = "Delete from ClipsData where ID = (?);";
inline constexpr const char* DeleteAllClips = "Delete from ClipsData;";
inline constexpr const char* SelectClipDetails =
    "Select Content, Title, Size, Creator, Timestamp, Modified from ClipsData where ID = ?;";
inline constexpr const char* UpdateClipTitle = "update ClipsData set Title = ? where ID = ?;";
inline constexpr const char* UpdateClipContent = "update ClipsData set Content = ? where ID = ?;";
inline constexpr const char* UpdateClipModified = "update ClipsData set Modified = ? where ID = ?;";
inline constexpr const char* SearchClips =
    "Select Title, Creator, Timestamp, Content, ID, DataFormat, Size, Hotkey from ClipsData ;";

// Statements of the command line, beside the window's catalogue. Each runs alone (its own implicit
// transaction), so a running copy is never locked out for longer than one statement.
inline constexpr const char* SelectNewestClips =
    "Select ID, DataFormat, Title from ClipsData order by rowid desc limit ?;";
inline constexpr const char* SelectClipFormatAndContent =
    "Select DataFormat, Content from ClipsData where ID = ?;";
inline constexpr const char* SelectNewestClip =
    "Select ID, DataFormat, Content, (Select max(ID) from ClipsData) from ClipsData order by rowid desc "
    "limit 1;";

}  // namespace norvessa::sql
