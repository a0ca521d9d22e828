#pragma once
// The eight secondary windows, created once by the program entry after the
// main window and shown modally when a command needs them.
class TFormTextPrev;
class TFormOBJOptionsIn;
class TFormAbout;
class TFormInfos;
class TFrmPDBOptions;
class TFrmPackDB;
class TFormElementList;
class TdlgExportJava;
class TMainForm;
class UserPrompts;

struct TForms {
  TFormTextPrev* FormTextPrev = nullptr;
  TFormOBJOptionsIn* FormOBJOptionsIn = nullptr;
  TFormAbout* FormAbout = nullptr;
  TFormInfos* FormInfos = nullptr;
  TFrmPDBOptions* FrmPDBOptions = nullptr;
  TFrmPackDB* FrmPackDB = nullptr;
  TFormElementList* FormElementList = nullptr;
  TdlgExportJava* dlgExportJava = nullptr;
};

// Creates them in the program entry's order; the main window owns them.
void CreateForms(TMainForm& mainForm, UserPrompts& prompts);
