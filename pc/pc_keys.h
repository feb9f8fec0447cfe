// The PC's scan codes of the keys the program and its terminal layer name:
// the one table the key decoder, the console, line entry and the tests share.
#pragma once

#include <cstdint>

namespace ircpaint::pc::scan {

// Ctrl+Break during line entry.
constexpr std::uint8_t CtrlBreak = 0;
constexpr std::uint8_t Esc = 1;
constexpr std::uint8_t Key1 = 2;  // the digit row 1..0 - =: 2..13
constexpr std::uint8_t Ctrl2 = 3;
constexpr std::uint8_t Key6 = 7;
constexpr std::uint8_t Minus = 12;
constexpr std::uint8_t Equals = 13;
constexpr std::uint8_t Backspace = 14;
constexpr std::uint8_t Tab = 15;  // also Shift+Tab
constexpr std::uint8_t KeyQ = 16;  // the row Q..P [ ]: 16..27
constexpr std::uint8_t RightBracket = 27;
constexpr std::uint8_t AltQ = 16;  // Alt+Q..Alt+P: 16..25
constexpr std::uint8_t AltP = 25;
constexpr std::uint8_t Enter = 28;
constexpr std::uint8_t KeyA = 30;  // the row A..L ; ' `: 30..41
constexpr std::uint8_t AltA = 30;  // Alt+A..Alt+L: 30..38
constexpr std::uint8_t AltL = 38;
constexpr std::uint8_t Backslash = 43;  // then the row Z..M , . /: 44..53
constexpr std::uint8_t AltZ = 44;  // Alt+Z..Alt+M: 44..50
constexpr std::uint8_t AltM = 50;
constexpr std::uint8_t Comma = 51;
constexpr std::uint8_t Slash = 53;
constexpr std::uint8_t PadStar = 55;  // keypad *
constexpr std::uint8_t Space = 57;
constexpr std::uint8_t F1 = 59;  // F1..F10: 59..68
constexpr std::uint8_t F10 = 68;
constexpr std::uint8_t Home = 71;
constexpr std::uint8_t Up = 72;
constexpr std::uint8_t PgUp = 73;
constexpr std::uint8_t PadMinus = 74;  // keypad -
constexpr std::uint8_t Left = 75;
constexpr std::uint8_t Center = 76;  // keypad 5
constexpr std::uint8_t Right = 77;
constexpr std::uint8_t PadPlus = 78;  // keypad +
constexpr std::uint8_t End = 79;
constexpr std::uint8_t Down = 80;
constexpr std::uint8_t PgDn = 81;
constexpr std::uint8_t Ins = 82;
constexpr std::uint8_t Del = 83;
constexpr std::uint8_t ShiftF1 = 84;  // then Ctrl+F1 94, Alt+F1 104, each ten long
constexpr std::uint8_t CtrlF1 = 94;
constexpr std::uint8_t AltF1 = 104;
constexpr std::uint8_t AltF10 = 113;
constexpr std::uint8_t CtrlPrtSc = 114;
constexpr std::uint8_t CtrlLeft = 115;
constexpr std::uint8_t CtrlRight = 116;
constexpr std::uint8_t CtrlEnd = 117;
constexpr std::uint8_t CtrlPgDn = 118;
constexpr std::uint8_t CtrlHome = 119;
constexpr std::uint8_t Alt1 = 120;  // Alt with the digit row 1..0 - =: 120..131
constexpr std::uint8_t AltEquals = 131;
constexpr std::uint8_t CtrlPgUp = 132;
constexpr std::uint8_t F11 = 133;
constexpr std::uint8_t F12 = 134;
constexpr std::uint8_t ShiftF11 = 135;
constexpr std::uint8_t CtrlF11 = 137;
constexpr std::uint8_t AltF11 = 139;
constexpr std::uint8_t AltF12 = 140;
constexpr std::uint8_t CtrlUp = 141;
constexpr std::uint8_t CtrlCenter = 143;
constexpr std::uint8_t CtrlDown = 145;
constexpr std::uint8_t CtrlIns = 146;
constexpr std::uint8_t CtrlDel = 147;
constexpr std::uint8_t CtrlTab = 148;
constexpr std::uint8_t AltHome = 151;
constexpr std::uint8_t AltUp = 152;
constexpr std::uint8_t AltPgUp = 153;
constexpr std::uint8_t AltLeft = 155;
constexpr std::uint8_t AltRight = 157;
constexpr std::uint8_t AltEnd = 159;
constexpr std::uint8_t AltDown = 160;
constexpr std::uint8_t AltPgDn = 161;
constexpr std::uint8_t AltIns = 162;
constexpr std::uint8_t AltDel = 163;
constexpr std::uint8_t AltTab = 165;

}  // namespace ircpaint::pc::scan
