// Control identifiers of the main window, by designer name. Stable numbers: tests and other
// processes find controls by them.
#pragma once

// One line a kind of control.
// clang-format off
enum ControlId : int {
    NoControl = 0,
    Button1 = 1001, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9,
    Button10, Button11, Button12, Button13, Button14, Button15, Button16, Button17, Button18,
    Button19, Button20, Button21,
    Label1 = 1101, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10,
    Label11, Label12, Label13, Label14, Label15, Label16, Label17, Label18, Label19,
    Edit2 = 1202, Edit3, Edit4, Edit5, Edit6,
    GroupBox1 = 1301, GroupBox2, GroupBox3, GroupBox4, GroupBox5,
    Memo1 = 1401, ComboBox1, SpinEdit1, SpinEdit1Buttons, StatusBar1,
    rb0 = 1500, rb1, rb2, rb3, rb4,
    rb00 = 1510, rb11, rb22, rb33, rb44,
};
// clang-format on
