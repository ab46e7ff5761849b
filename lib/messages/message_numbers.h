// The numbers of the MESSAGES.SYS texts the programs show: one name each,
// in one table, so a number is never spelt twice. Comments give the
// arguments a text takes, in order.
#pragma once

// The message layer, the line editor and the pick lists.
constexpr int kMsgPressAKey = 0;               // the prompt under every message box
constexpr int kMsgDeskFrameLabel = 1;          // in the bottom border of compdesk's frame
constexpr int kMsgDatabaseLabel = 3;
constexpr int kMsgDosCommandPrompt = 4;
constexpr int kMsgReturnToProgram = 5;
constexpr int kMsgPasswordPrompt = 8;
constexpr int kMsgUserIdPrompt = 9;
constexpr int kMsgStopProgramQuestion = 17;
constexpr int kMsgEscStopsOtherKeysGoOn = 18;
constexpr int kMsgListPause = 19;
constexpr int kMsgPressAnyKey = 20;
constexpr int kMsgNothingFound = 21;
constexpr int kMsgNoMemory = 30;
constexpr int kMsgTooManyDecimals = 34;        // (digits, decimals)
constexpr int kMsgHelpPrevious = 35;
constexpr int kMsgHelpNext = 36;
constexpr int kMsgHelpBothLinks = 37;
constexpr int kMsgWrongDate = 38;
constexpr int kMsgWrongTime = 39;
constexpr int kMsgTooManyDigits = 45;          // (digits)
constexpr int kMsgListEndChoose = 73;
constexpr int kMsgNoFieldHelp = 582;           // F1 on a field without a help page

// Report output, printers and the e-mail queue.
constexpr int kMsgReportEnd = 40;
constexpr int kMsgNotSelected = 41;
constexpr int kMsgOutOfPaper = 42;
constexpr int kMsgPrinterIoError = 43;
constexpr int kMsgNoPrinterRecord = 44;        // (printer code)
constexpr int kMsgQueueBusy = 80;
constexpr int kMsgNoAddressBook = 328;
constexpr int kMsgNoRecipients = 329;
constexpr int kMsgNotInAddressBook = 330;      // (id)
constexpr int kMsgTypeFileName = 490;
constexpr int kMsgDiskFull = 499;

// The desk reports' run-time criteria.
constexpr int kMsgExpressionWord = 76;         // (word) not a condition letter or operator
constexpr int kMsgConditionWithoutField = 77;  // (letter)
constexpr int kMsgExpressionCharacter = 78;    // (character)
constexpr int kMsgExpressionParentheses = 79;
constexpr int kMsgFieldListQuestion = 396;     // 'A' activity fields, 'C' contact fields

// The task-list runner, the selection and the steps.
constexpr int kMsgRunningTaskList = 104;
constexpr int kMsgSelectingLabel = 110;
constexpr int kMsgContactsReadLabel = 111;
constexpr int kMsgContactsSelectedLabel = 112;
constexpr int kMsgFormulaError = 113;          // (error number, word, next characters)
constexpr int kMsgAlreadyPicked = 114;
constexpr int kMsgNoSuchRecord = 115;
constexpr int kMsgDictionaryMissing = 193;
constexpr int kMsgSampleInterval = 116;
constexpr int kMsgSelectionKeyQuestion = 117;
constexpr int kMsgUpdatingContacts = 196;
constexpr int kMsgPressToInterrupt = 197;
constexpr int kMsgDeletingRecords = 198;
constexpr int kMsgConfirmDelete = 199;
constexpr int kMsgAddingActivities = 200;
constexpr int kMsgWaitingUntil = 202;
constexpr int kMsgWalkQuestion = 205;
constexpr int kMsgUpdateParamsMissing = 207;
constexpr int kMsgStepKeyQuestion = 208;
constexpr int kMsgTemplateMissing = 209;
constexpr int kMsgTemplateLayout = 210;
constexpr int kMsgNoActivityDate = 211;
constexpr int kMsgStepParamsMissing = 212;
constexpr int kMsgPassedOver = 213;            // (count) records held by another station
constexpr int kMsgUpdateNotArithmetic = 214;   // (field name)
constexpr int kMsgOutputParamsMissing = 215;
constexpr int kMsgPauseKey = 222;
constexpr int kMsgStopOrRunAgainQuestion = 224;
constexpr int kMsgResumeList = 225;
constexpr int kMsgStepsMissing = 226;
constexpr int kMsgKeepSelectionAtEnd = 228;
constexpr int kMsgSortKeyTooLong = 230;        // (100)
constexpr int kMsgKeepSortFile = 231;
constexpr int kMsgReportKeyQuestion = 240;
constexpr int kMsgDeleteActKeyQuestion = 262;
constexpr int kMsgSortFileStuck = 278;
constexpr int kMsgUpdatingCompanies = 557;
constexpr int kMsgRunningDesk = 561;
constexpr int kMsgCompaniesReadLabel = 566;
constexpr int kMsgCompaniesSelectedLabel = 567;

// The company desk's dialling, preferences, user program and alternate bars.
constexpr int kMsgDialling = 103;
constexpr int kMsgDialTypeQuestion = 142;
constexpr int kMsgNoDiallingDetails = 143;
constexpr int kMsgNoModem = 145;
constexpr int kMsgPickUpHandset = 148;
constexpr int kMsgLookingForModem = 349;       // (port number 1 or 2)
constexpr int kMsgPlainText = 9999;            // (text)

// The letter merge: the letter fields, the formatter and the letter steps.
constexpr int kMsgFaxPrinterMissing = 49;      // (printer code)
constexpr int kMsgFormMissing = 152;
constexpr int kMsgNextSheet = 153;
constexpr int kMsgLoadForm = 154;              // (form code)
constexpr int kMsgNotCodedField = 159;         // (field number, name)
constexpr int kMsgKeyWhilePrinting = 161;
constexpr int kMsgPrintingLetters = 172;
constexpr int kMsgUnknownControlWord = 174;    // (the reference)
constexpr int kMsgLineEndsInReference = 175;
constexpr int kMsgBracketInReference = 176;
constexpr int kMsgPageMissing = 177;
constexpr int kMsgLetterNotFound = 250;        // (letter code)
constexpr int kMsgSequenceLetterMissing = 260; // (letter code)
constexpr int kMsgPreparingMerge = 261;
constexpr int kMsgMovingContacts = 368;

// The report writer: loading, the layout compiler, the formulas of the
// calculated fields and the band interpreter (with 152 to 154, 159 and
// 161 of the letter merge, and 197 and 240 of the steps).
constexpr int kMsgReportMissing = 150;
constexpr int kMsgLayoutMissing = 151;
constexpr int kMsgAlignmentTest = 155;
constexpr int kMsgFieldNotInDictionary = 156;  // (the item's first word)
constexpr int kMsgDictionaryNotOpen = 157;
constexpr int kMsgNoFieldDefinition = 158;     // (field name)
constexpr int kMsgItemNotClosed = 160;
constexpr int kMsgUnknownOperation = 162;
constexpr int kMsgCompiling = 183;
constexpr int kMsgBadItem = 184;               // (the whole item)
constexpr int kMsgBandNotAllowed = 535;        // (the whole item) a desk report's band it cannot print
constexpr int kMsgReportLoading = 241;
constexpr int kMsgFormulaBracketOpen = 243;
constexpr int kMsgFormulaOutOfPlace = 244;     // (1 '[', 2 an operator, 4 ')', 5 '(', 6 nested too deep)
constexpr int kMsgFormulaNoBracket = 245;
constexpr int kMsgFormulaBadField = 246;       // (the token)
constexpr int kMsgFormulaNotNumeric = 247;     // (the field number); a warning
constexpr int kMsgFormulaNoGroup = 248;
constexpr int kMsgFormulaLongToken = 249;

// The messages that ask a question with no answer to fall back on (a
// choice, a yes or no, a printer to be seen to). Every other message box
// only informs, or goes on at "any other key": a run with nobody to answer
// goes on past those and ends at these.
constexpr int kMessagesNeedingAnAnswer[] = {
    kMsgStopProgramQuestion, kMsgListPause, kMsgListEndChoose, kMsgNotSelected, kMsgOutOfPaper,
    kMsgPrinterIoError, kMsgAlreadyPicked, kMsgConfirmDelete, kMsgKeepSortFile, kMsgResumeList,
    kMsgKeepSelectionAtEnd, kMsgAlignmentTest,
};

constexpr bool message_needs_answer(int number) {
    for (int n : kMessagesNeedingAnAnswer)
        if (n == number) return true;
    return false;
}

// The company desk's activities: the activity screen, the notes, the
// listings and the print-out.
constexpr int kMsgDeleteQuestion = 82;
constexpr int kMsgSearching = 119;
constexpr int kMsgSavingActivity = 120;
constexpr int kMsgListOrderQuestion = 128;
constexpr int kMsgListOrderAnswers = 129;
constexpr int kMsgListCodeQuestion = 130;
constexpr int kMsgListCodeLabel = 131;
constexpr int kMsgActivityCodeNeeded = 132;
constexpr int kMsgSequencesUsed = 133;         // (date) all 256 activities of the date in use
constexpr int kMsgNoMoreActivities = 135;
constexpr int kMsgPrivateActivity = 136;
constexpr int kMsgAbandonChanges = 137;
constexpr int kMsgPrinting = 149;
constexpr int kMsgNoChangeRights = 191;
constexpr int kMsgRecordInUse = 486;           // (record number)
constexpr int kMsgDeleteActivityOf = 487;      // (date)
constexpr int kMsgListingKeys1 = 488;
constexpr int kMsgListingKeys2 = 489;
constexpr int kMsgNoOpenFollowUp = 491;
constexpr int kMsgCompanyListingKeys1 = 552;
constexpr int kMsgCompanyListingKeys2 = 553;
constexpr int kMsgDeleteRefused = 564;

// The company desk's company and contact screens: find, match lists,
// saving and numbering.
constexpr int kMsgNotAllowedToSee = 24;
constexpr int kMsgDeletingContact = 121;
constexpr int kMsgNoMoreRecords = 122;         // (text after it: "for this company" or empty)
constexpr int kMsgEmptyRecordQuestion = 123;
constexpr int kMsgChangedElsewhere = 124;      // (record number)
constexpr int kMsgFindBrowseQuestion = 127;
constexpr int kMsgDialNeedsRecord = 361;
constexpr int kMsgSecondTestHeld = 538;
constexpr int kMsgMatchListPause = 554;
constexpr int kMsgMatchListEnd = 555;
constexpr int kMsgDropFromSelection = 560;
constexpr int kMsgKeepNewName = 565;
constexpr int kMsgDeletingCompany = 568;
constexpr int kMsgStoredRecordUnread = 570;    // (record number, status) the save was refused
constexpr int kMsgDeleteStoppedRights = 571;   // (contact number) nothing was deleted
constexpr int kMsgDeleteStoppedHeld = 572;     // (contact number) nothing was deleted
constexpr int kMsgContactsNotCarried = 573;    // (count) the company's address was not carried to them
constexpr int kMsgCounterInUse = 574;          // no new number was given
constexpr int kMsgCounterFull = 575;           // (prefix) no room for more numbers after it
constexpr int kMsgCompanyHeldNotDeleted = 580; // (company number) nothing was deleted
constexpr int kMsgContactHeldNotSaved = 581;   // (contact number) the company's change was not written

// The letter viewer.
constexpr int kMsgViewWorkFileNotMade = 534;   // (path)
constexpr int kMsgViewDocumentNotOpened = 650;
constexpr int kMsgViewLineNotWritten = 651;
constexpr int kMsgViewFormatUnknown = 652;
