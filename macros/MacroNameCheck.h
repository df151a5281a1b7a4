#pragma once

#include <QString>

// What a name typed in a new-macro dialog needs before it becomes a file in the product's macro
// folder: at most 30 characters, a valid file name, under 255 bytes in the macro's own name field,
// and no macro of that name yet. The text id to show for a refused name (108 bad name, 140 taken),
// or 0 when the name can be used. An empty name is the caller's to handle: it refuses nothing.
int macroNameRefusal(const QString &name);

// The name field's look while empty and once something is typed.
inline constexpr char MacroNameFieldEmpty[] = "QLineEdit{        border:none;color:#999999;background-color:#00000000;}";
inline constexpr char MacroNameFieldTyped[] =
    "QLineEdit{                    border:none;                color:#ffffff;        background-color:#00000000;}";
