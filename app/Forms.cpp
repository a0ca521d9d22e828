/*
 * Creates the secondary windows as children of the main window and stores their pointers in its
 * Forms. The pack dialog keeps references to the workbench's list and to the prompts, so both must
 * outlive it.
 */
#include "Forms.h"

#include "FormAbout.h"
#include "FormElementList.h"
#include "FormExportJava.h"
#include "FormInfos.h"
#include "FormOBJOptionsIn.h"
#include "FormPDBoptions.h"
#include "FormPackAsPDB.h"
#include "FormTextPrev.h"
#include "MainForm.h"

void CreateForms(TMainForm& mainForm, UserPrompts& prompts) {
  TForms& forms = mainForm.Forms;
  forms.FormTextPrev = new TFormTextPrev(&mainForm);
  forms.FormOBJOptionsIn = new TFormOBJOptionsIn(&mainForm);
  forms.FormAbout = new TFormAbout(&mainForm);
  forms.FormInfos = new TFormInfos(&mainForm);
  forms.FrmPDBOptions = new TFrmPDBOptions(prompts, &mainForm);
  forms.FrmPackDB = new TFrmPackDB(mainForm.Bench().PackList(), prompts, &mainForm);
  forms.FormElementList = new TFormElementList(&mainForm);
  forms.dlgExportJava = new TdlgExportJava(&mainForm);
}
