/*
 * Returns every user-interface text of the program as a Russian QString made with QStringLiteral,
 * one function per text. Markers %1, %2 and so on are left for callers to fill with QString::arg.
 * Many lower-case texts are fragments that fill a marker of another text here. The journal's
 * column captions sit in one array of kColumnCount entries that sColumnCaptions, sColumnCaption
 * and sJournalTexts all read, so a caption is changed in one place. sCentralProblem picks its text
 * by the kind of problem.
 */
#include "app/texts/ProgramTexts.h"

#include <array>

namespace ProgramTexts {

// Also becomes the journal's ProgramTitle, through sJournalTexts.
QString sProgramTitle()
{
    return QStringLiteral("Регистрация измерений молока");
}
// The same word as sActNew, but kept apart so that renaming the command leaves new journal names
// alone; sJournalTexts hands it on as NewJournalBase.
QString sNewFileBase()
{
    return QStringLiteral("Новый");
}
QString sFileMenu()
{
    return QStringLiteral("Файл");
}
QString sActNew()
{
    return QStringLiteral("Новый");
}
QString sActOpen()
{
    return QStringLiteral("Открыть");
}
QString sActSave()
{
    return QStringLiteral("Сохранить");
}
QString sActSaveAs()
{
    return QStringLiteral("Сохранить как");
}
QString sActPrint()
{
    return QStringLiteral("Печать");
}
QString sActSavePdf()
{
    return QStringLiteral("Сохранить как PDF");
}
QString sActPrintPreview()
{
    return QStringLiteral("Предварительный просмотр");
}
// Qt's file dialog takes the patterns from the last parentheses, here *.pdf; the (.pdf) before
// them stays part of the description the operator reads.
QString sPdfFilesFilter()
{
    return QStringLiteral("Файлы PDF (.pdf) (*.pdf)");
}
QString sSaveQuestion()
{
    return QStringLiteral("Сохранить данные?");
}
QString sDataChanged()
{
    return QStringLiteral("Данные были изменены");
}
// Hint text only; the number's range is named in sLinkAdviceDevice0.
QString sDeviceNumberHint()
{
    return QStringLiteral("Номер прибора");
}
QString sStartPolling()
{
    return QStringLiteral("Включить опрос");
}
QString sStopPolling()
{
    return QStringLiteral("Остановить опрос");
}
QString sAbout()
{
    return QStringLiteral("О программе");
}
QString sCompanyName()
{
    return QStringLiteral("ООО «Нивара Лаб»");
}
QString sCompanyPhone()
{
    return QStringLiteral("Тел./факс: (000) 555-01-23");
}
QString sPortOpenError()
{
    return QStringLiteral("Ошибка открытия порта");
}
QString sErrorCaption()
{
    return QStringLiteral("Ошибка");
}
// %1 is the port, as in each sPort text down to sPortOtherError.
QString sPortMissing()
{
    return QStringLiteral("Порт %1 не найден: такого устройства нет. Проверьте кабель анализатора и выбранный порт.");
}
// %2 stands twice; QString::arg replaces every instance of the lowest marker left, so one call
// with the user's name fills both.
QString sPortNoPermission()
{
    // The command on a line of its own, so that the box never breaks it.
    return QStringLiteral("Нет доступа к порту %1: пользователю %2 не разрешено им пользоваться. "
                          "Добавьте его в группу dialout командой\n"
                          "sudo usermod -aG dialout %2\n"
                          "и войдите в систему заново.");
}
QString sPortBusy()
{
    return QStringLiteral("Порт %1 занят другой программой. Закройте её и включите опрос снова.");
}
// arg fills the lowest marker first, so the values go in the order port, program, process id.
QString sPortBusyBy()
{
    return QStringLiteral("Порт %1 занят другой программой: %2 (процесс %3). Закройте её и включите опрос снова.");
}
QString sPortBusyLeftBehind()
{
    // Only root passes the mode, and nothing short of closing the far end
    // clears it for everyone else: the operator is told so, not to close a
    // program that does not exist.
    return QStringLiteral("Порт %1 остался в монопольном режиме, а программы, которая его держит, не видно: "
                          "скорее всего, она завершилась аварийно и не сняла этот режим. Псевдотерминал хранит его, "
                          "пока открыт другой конец, и обойти его может только администратор (root). "
                          "Перезапустите программу, которая создаёт этот порт, и включите опрос снова.");
}
QString sPortOtherError()
{
    return QStringLiteral("Порт %1: %2.");
}
// A lower-case mark, not a sentence of its own.
QString sPortAbsent()
{
    return QStringLiteral("нет на компьютере");
}
QString sOtherPort()
{
    return QStringLiteral("Другой порт…");
}
QString sOtherPortCaption()
{
    return QStringLiteral("Порт анализатора");
}
QString sLogNotSecured()
{
    return QStringLiteral("Внимание: результаты не защищены от сбоя — журнал восстановления %1 не записывается (%2). "
                          "Сохраните журнал.");
}
QString sRecovered()
{
    // The \n puts the advice to save on a line of its own below the counts.
    return QStringLiteral(
        "Восстановлены данные, не сохранённые при прошлой работе программы: результатов — %1, подписей проб — %2.\n"
        "Сохраните журнал.");
}
// %1 the settings folder; the \n splits what was found from what to do.
QString sAlreadyRunning()
{
    return QStringLiteral("Программа уже работает с папкой %1, но не отвечает.\n"
                          "Дождитесь её окна или закройте её, затем запустите программу снова.");
}
QString sRecoveryCaption()
{
    return QStringLiteral("Восстановление журнала");
}
QString sLogUnreadable()
{
    return QStringLiteral("Журнал восстановления %1 не читается (%2); он сохранён как %3.");
}
QString sLogNotSetAside()
{
    return QStringLiteral("прежний журнал восстановления не удалось сохранить под другим именем");
}
// %2 takes one of the three fragments below, which read on from the file's name: «Файл журнала X
// не найден».
QString sRecoveredAsLogBegan()
{
    return QStringLiteral("Файл журнала %1 %2, поэтому журнал восстановлен таким, каким он был при последнем "
                          "открытии или сохранении, вместе с этими данными, под новым именем %3.");
}
// Lower-case and without a marker, unlike sJournalFileUnreadable.
QString sJournalFileMissing()
{
    return QStringLiteral("не найден");
}
QString sJournalFileChanged()
{
    return QStringLiteral("с тех пор изменён (он оставлен как есть)");
}
// Fill this %1 before passing the text on as %2: a %1 still in it would be the lowest marker when
// the outer text's next arg runs, and would take the new name meant for %3.
QString sJournalFileUnreadable()
{
    return QStringLiteral("не читается (%1)");
}
QString sRecoveredIntoNewJournal()
{
    return QStringLiteral("Журнал, к которому относятся эти данные, восстановить не удалось, "
                          "поэтому результаты внесены в новый журнал %1.");
}
QString sLabelsUnplaced()
{
    return QStringLiteral("Подписей проб, для которых в журнале не нашлось строки: %1.");
}
QString sLogRecordsUnreadable()
{
    return QStringLiteral("Журнал восстановления повреждён: записей, которые не удалось прочитать, — %1.");
}
QString sEmergencyJournal()
{
    return QStringLiteral("При прошлом завершении программы результаты не удалось записать в журнал восстановления, "
                          "поэтому журнал со всеми несохранёнными данными записан в файл %1.\n"
                          "Откройте его и сохраните под нужным именем.");
}
// %1 a count; the second line explains that the analyzer, never told the results arrived, may send
// the last one again.
QString sResultsLost()
{
    return QStringLiteral("При прошлой работе программы результаты некуда было записать: потеряно результатов — %1.\n"
                          "Анализатору их приём не подтверждался, поэтому последний из них он может передать снова.");
}
// No marker, so it is shown without an arg call; both lost-results texts end with the same second
// line.
QString sResultsLostUncounted()
{
    return QStringLiteral("При прошлой работе программы результаты некуда было записать: часть результатов потеряна, "
                          "сколько — узнать не удалось.\n"
                          "Анализатору их приём не подтверждался, поэтому последний из них он может передать снова.");
}
QString sLogCopiedAs()
{
    return QStringLiteral("Журнал восстановления в прежнем виде сохранён как %1.");
}
// The \n keeps the cause apart from what was done about it.
QString sSettingsUnreadable()
{
    return QStringLiteral("Не удалось прочитать файл настроек %1: %2.\n"
                          "Порт, журнал и номер прибора взяты по умолчанию.");
}
QString sSettingsReadOnly()
{
    return QStringLiteral("Файл настроек %1 доступен только для чтения.\n"
                          "Порт, журнал и номер прибора взяты из него; их изменения при закрытии программы "
                          "не сохранятся.");
}
QString sSettingsReadOnlyCaption()
{
    return QStringLiteral("Настройки не сохранятся");
}
QString sSettingsNotWritten()
{
    return QStringLiteral("Не удалось записать файл настроек %1: %2.");
}
// %3 is one of the three reasons that follow, the same ones sJournalNotRemembered takes.
QString sSettingsValueNotWritten()
{
    return QStringLiteral("В файл настроек %1 не записано значение «%2»: %3.");
}
// %1 holds the characters themselves, not their count.
QString sSettingsNotInWindows1251()
{
    return QStringLiteral("файл настроек записывается в кодировке Windows-1251, в которой нет знаков «%1»");
}
// No marker: the value itself is not quoted.
QString sSettingsLineBreak()
{
    return QStringLiteral("в нём есть перевод строки");
}
// %1 is the limit, so the text reads «more than N characters».
QString sSettingsTooLong()
{
    return QStringLiteral("в нём больше %1 знаков");
}
// %1 the journal, %2 the settings file, %3 a reason from sSettingsNotInWindows1251,
// sSettingsLineBreak or sSettingsTooLong, filled in that order.
QString sJournalNotRemembered()
{
    return QStringLiteral("Имя журнала %1 нельзя запомнить в файле настроек %2: %3.\n"
                          "При следующем запуске программа не откроет этот журнал сама; "
                          "откройте его командой «Открыть».");
}
QString sJournalNotRememberedCaption()
{
    return QStringLiteral("Имя журнала не запомнится");
}
// %2 is one of the sNotJournal reasons below; sNotJournalSave takes them too.
QString sNotJournalOpen()
{
    return QStringLiteral("Файл %1 не похож на журнал: %2.\n"
                          "Журнал — это текст в кодировке Windows-1251 со столбцами через табуляцию; "
                          "этот файл откроется с искажениями.\n"
                          "Открыть его всё равно?");
}
QString sNotJournalSave()
{
    return QStringLiteral("Файл %1 не похож на журнал: %2.\n"
                          "Если сохранить журнал в этот файл, его прежнее содержимое будет заменено журналом "
                          "в кодировке Windows-1251.\n"
                          "Сохранить всё равно?");
}
QString sNotJournalCaption()
{
    return QStringLiteral("Файл не похож на журнал");
}
// Lower-case fragments for the %2 of sNotJournalOpen, sNotJournalSave and the sForeignText
// questions.
QString sNotJournalUtf16()
{
    return QStringLiteral("он записан в кодировке UTF-16");
}
QString sNotJournalUtf8()
{
    return QStringLiteral("он записан в кодировке UTF-8");
}
QString sNotJournalNulBytes()
{
    return QStringLiteral("в нём есть нулевые байты, каких в тексте не бывает");
}
QString sNotJournalSemicolons()
{
    return QStringLiteral("столбцы в нём разделены точкой с запятой, а не табуляцией");
}
QString sLinkPort()
{
    return QStringLiteral("Порт %1, прибор %2");
}
// With a description the device number moves from %2 to %3.
QString sLinkPortDescribed()
{
    return QStringLiteral("Порт %1 (%2), прибор %3");
}
QString sLinkNoPort()
{
    return QStringLiteral("Порт не выбран, прибор %1");
}
QString sLinkOff()
{
    return QStringLiteral("Опрос выключен");
}
// %1 takes a sLinkReason text; each reason has an sLinkAdvice text for the same case.
QString sLinkCannotStart()
{
    return QStringLiteral("Опрос не начнётся: %1");
}
QString sLinkReasonDevice0()
{
    return QStringLiteral("номер прибора 0");
}
QString sLinkAdviceDevice0()
{
    // Names the range 1 to 65535; a device number 0 is the case sLinkReasonDevice0 reports.
    return QStringLiteral("Укажите номер прибора от 1 до 65535.");
}
QString sLinkReasonNoPort()
{
    return QStringLiteral("не выбран порт");
}
QString sLinkAdviceNoPort()
{
    return QStringLiteral("Выберите порт в меню кнопки опроса.");
}
// Fill its %1 before it goes into sLinkCannotStart's %1, for the same reason as with
// sJournalFileUnreadable.
QString sLinkReasonPortAbsent()
{
    return QStringLiteral("порт %1 не найден");
}
QString sLinkAdvicePortAbsent()
{
    return QStringLiteral("Подключите адаптер или выберите другой порт в меню кнопки опроса.");
}
QString sLinkOpening()
{
    return QStringLiteral("Открытие порта…");
}
QString sLinkWaiting()
{
    return QStringLiteral("Ожидание следующего результата: %1");
}
// Starts with a space because it is added straight after the waiting text.
QString sLinkAckMissing()
{
    return QStringLiteral(" (приём не подтверждён)");
}
QString sLinkAckWithheld()
{
    return QStringLiteral("Результат некуда записать — подтверждение отложено");
}
QString sLinkAdviceAckWithheld()
{
    return QStringLiteral("Не удаётся записать ни журнал восстановления, ни копию журнала: освободите место на диске. "
                          "Анализатор хранит результат; приём подтвердится сам, как только результат будет записан.");
}
QString sLinkFetching()
{
    return QStringLiteral("Запрос результата…");
}
QString sLinkNoAnswer()
{
    return QStringLiteral("Нет ответа от анализатора %1");
}
QString sLinkAdviceNoAnswer()
{
    return QStringLiteral("Проверьте номер прибора, питание анализатора, кабель и выбранный порт.");
}
// %1 takes a short cause such as sLinkRefusedEcho; sLinkAdviceRefused takes the long one of the
// same pair.
QString sLinkRefused()
{
    return QStringLiteral("Ответы отклоняются: %1 (%2)");
}
QString sLinkAdviceRefused()
{
    return QStringLiteral("Анализатор отвечает, но ответы не принимаются: %1.");
}
// Causes come in pairs, the short one for the status bar and the Long one for the advice.
QString sLinkRefusedEcho()
{
    return QStringLiteral("чужой адрес");
}
QString sLinkRefusedEchoLong()
{
    return QStringLiteral("в ответе чужой адрес — другой номер прибора или помехи");
}
QString sLinkRefusedLength()
{
    return QStringLiteral("неверная длина");
}
QString sLinkRefusedLengthLong()
{
    return QStringLiteral("ответ неполный или с лишними байтами — помехи или кабель");
}
QString sLinkRefusedOwnRequest()
{
    return QStringLiteral("эхо запроса");
}
QString sLinkRefusedOwnRequestLong()
{
    return QStringLiteral("линия возвращает запрос — перемычка в кабеле или адаптер с эхом");
}
QString sLinkRefusedNoise()
{
    return QStringLiteral("помехи");
}
QString sLinkRefusedNoiseLong()
{
    return QStringLiteral("приходят байты, не похожие на ответ — помехи или скорость линии");
}
// %1 for how long, as with sLinkNoAnswer and sLinkRefused.
QString sLinkPortLost()
{
    return QStringLiteral("Порт потерян, переподключение… %1");
}
QString sLinkAdvicePortLost()
{
    return QStringLiteral("Проверьте кабель и адаптер; опрос продолжится сам, когда порт появится.");
}
QString sLinkSeconds()
{
    return QStringLiteral("%1 с");
}
// Markers go minutes first: 125 seconds as arg(2).arg(5) reads «2 мин 5 с».
QString sLinkMinutes()
{
    return QStringLiteral("%1 мин %2 с");
}
QString sLinkResults()
{
    return QStringLiteral("Результатов: %1");
}
QString sLinkResultsLast()
{
    return QStringLiteral("Результатов: %1, последний в %2");
}
QString sLinkCounters()
{
    return QStringLiteral("Запросов: %1, отклонено ответов: %2, подтверждено: %3, без подтверждения: %4, "
                          "переподключений: %5");
}
QString sLinkPortError()
{
    return QStringLiteral("Ошибка порта: %1");
}
// Two spaces part the four figures, as the status bar shows them on one line.
QString sSelectionStatistics()
{
    return QStringLiteral("Количество: %1  Среднее: %2  Минимум: %3  Максимум: %4");
}

// The trailing … marks an item that opens a window.
QString sSummaryMenu()
{
    return QStringLiteral("Сводка…");
}

QString sSummaryCaption()
{
    return QStringLiteral("Сводка — %1");
}

// One of these two heads the summary, the selected rows or the whole journal; %1 the row count.
QString sSummaryOfSelection()
{
    return QStringLiteral("Выделенные строки журнала: %1");
}

QString sSummaryOfJournal()
{
    return QStringLiteral("Все строки журнала: %1");
}

QString sSummaryFigure()
{
    return QStringLiteral("Показатель");
}

QString sSummaryCount()
{
    return QStringLiteral("Кол-во");
}

QString sSummaryMean()
{
    return QStringLiteral("Среднее");
}

QString sSummaryMinimum()
{
    return QStringLiteral("Минимум");
}

QString sSummaryMaximum()
{
    return QStringLiteral("Максимум");
}

QString sSummaryDeviation()
{
    return QStringLiteral("СКО");
}

QString sSummaryOutsideNorm()
{
    return QStringLiteral("Вне нормы");
}

QString sSummaryPrint()
{
    return QStringLiteral("Печать…");
}

QString sSummaryPdf()
{
    return QStringLiteral("Сохранить в PDF…");
}

QString sSummaryCopy()
{
    return QStringLiteral("Копировать");
}

QString sSummaryClose()
{
    return QStringLiteral("Закрыть");
}

QString sSummaryFileWord()
{
    return QStringLiteral("сводка");
}

QString sServiceMenu()
{
    return QStringLiteral("Сервис");
}
QString sActNorms()
{
    return QStringLiteral("Нормы качества...");
}
QString sNormsCaption()
{
    return QStringLiteral("Нормы качества");
}
QString sNormsIntro()
{
    return QStringLiteral("Значение вне нормы выделяется в журнале цветом и рамкой с треугольником в углу, на печати — "
                          "серым фоном и рамкой. Пустое поле — граница не задана.");
}
QString sNormsColumn()
{
    return QStringLiteral("Показатель");
}
QString sNormsLower()
{
    return QStringLiteral("Не ниже");
}
QString sNormsUpper()
{
    return QStringLiteral("Не выше");
}
// The bounds named here are words only; this function sets none of them.
QString sRawCowMilkSet()
{
    return QStringLiteral(
        "Сырое коровье молоко: минимальные требования ГОСТ 31449 и ТР ТС 033/2013 (жир и белок не ниже 2,8 %, СОМО не "
        "ниже 8,2 %, плотность не ниже 1027,0 кг/м³, температура замерзания не выше −0,520 °C)");
}
QString sNormsApplySet()
{
    return QStringLiteral("Подставить этот набор");
}
QString sNormsClear()
{
    return QStringLiteral("Очистить все");
}
// %1 the column, %2 the text that did not read as a number.
QString sNormsBadBound()
{
    return QStringLiteral("%1: «%2» — не число");
}
QString sNormsLowerAboveUpper()
{
    return QStringLiteral("%1: нижняя граница больше верхней");
}
// Covers both kinds of mark: out of norm, or a value the analyzer's reply did not yield and that
// was written as 0.
QString sNormsMarkHint()
{
    return QStringLiteral("Значение вне нормы качества или не прочитанное из ответа анализатора (записано как 0)");
}
// %1 the number of rows; «стр.» is short for rows.
QString sNormsRowsOutside()
{
    return QStringLiteral("Вне норм: %1 стр.");
}
QString sUndecodedValues()
{
    return QStringLiteral("Не распознано: %1");
}
// Every line starts with # and ends with \n, so the whole header is comment lines by the file's
// own rule. The names listed are the captions of columns 5 to 16 in kColumnCaptions, spelt alike:
// renaming a caption means changing this list too.
QString sNormsFileHeader()
{
    return QStringLiteral("# Нормы качества молока для программы Nivara (текст в UTF-8).\n"
                          "# Каждая строка задаёт одну границу: <показатель> >= <число> (не ниже)\n"
                          "# или <показатель> <= <число> (не выше). Дробная часть — после запятой или точки.\n"
                          "# Показатели — заголовки столбцов журнала: Температура, Жир, СОМО, Плотность, Белок,\n"
                          "# Доб.вода, ГСО, Лактоза, Соли, СМО, Т.замерзания, Ст.гомогенизации.\n"
                          "# Строки, начинающиеся с #, — примечания. Файл записывает окно «Нормы качества».\n");
}
// Four markers: the file, the line number, the line as written, and why, the why being one of the
// sNormsFile reasons below.
QString sNormsFileBadLine()
{
    return QStringLiteral("Файл норм %1, строка %2 «%3»: %4. Эта строка не учтена, остальные нормы действуют.");
}
// %1 is the name as written in the file, which may match no caption.
QString sNormsFileNoColumn()
{
    return QStringLiteral("нет столбца «%1» с числами");
}
QString sNormsFileNoRelation()
{
    return QStringLiteral("нужен знак >= (не ниже) или <= (не выше)");
}
QString sNormsFileBadNumber()
{
    return QStringLiteral("«%1» — не число");
}
QString sNormsFileTwice()
{
    return QStringLiteral("граница для «%1» уже задана выше");
}
QString sNormsFileNotUtf8()
{
    return QStringLiteral("Файл норм %1 не в кодировке UTF-8; буквы в нём могут быть прочитаны неверно.");
}
QString sNormsFileUnreadable()
{
    return QStringLiteral("Файл норм %1 не удалось прочитать: %2. Нормы не действуют.");
}
QString sNormsFileNotWritten()
{
    return QStringLiteral("Файл норм %1 не удалось записать: %2. Нормы действуют до закрытия программы.");
}
QString sNormsFileCaption()
{
    return QStringLiteral("Нормы качества");
}

QString sReportSuppliersSheet()
{
    return QStringLiteral("Поставщики");
}
QString sReportStationsSheet()
{
    return QStringLiteral("Станции");
}
QString sReportSupplier()
{
    return QStringLiteral("Поставщик");
}
QString sReportStation()
{
    return QStringLiteral("Станция");
}
QString sReportNoLabel()
{
    return QStringLiteral("(без пробы)");
}
QString sReportDeliveries()
{
    return QStringLiteral("Поставок");
}
// %1 a figure's name: arg("Жир") gives «Жир, сред.»; the next two work alike.
QString sReportMean()
{
    return QStringLiteral("%1, сред.");
}
QString sReportMinimum()
{
    return QStringLiteral("%1, мин.");
}
QString sReportMaximum()
{
    return QStringLiteral("%1, макс.");
}
QString sReportNormBreaks()
{
    return QStringLiteral("Вне норм");
}
QString sReportTotal()
{
    return QStringLiteral("Итого за период");
}
QString sReportWorkbookNotWritten()
{
    return QStringLiteral("Отчёт не удалось сохранить в файл %1: %2.");
}

namespace {
// The journal's columns in order, index 0 first. std::array refuses more initializers than
// kColumnCount at compile time; the char16_t literals are UTF-16 that QString::fromUtf16 reads.
constexpr std::array<const char16_t *, kColumnCount> kColumnCaptions = {
    u"№ ст",
    u"Проба",
    u"Дата",
    u"Время",
    u"№ гр.",
    u"Температура",
    u"Жир",
    u"СОМО",
    u"Плотность",
    u"Белок",
    u"Доб.вода",
    u"ГСО",
    u"Лактоза",
    u"Соли",
    u"СМО",
    u"Т.замерзания",
    u"Ст.гомогенизации",
};
} // namespace

// A new list each call, in the array's order, so index i matches sColumnCaption(i).
QStringList sColumnCaptions()
{
    QStringList captions;
    for (const char16_t *caption : kColumnCaptions)
        captions << QString::fromUtf16(caption);
    return captions;
}

// sColumnCaption(6) gives «Жир»; sColumnCaption(17) gives an empty string.
QString sColumnCaption(int column)
{
    // The check comes before the cast, so a negative column never becomes a huge std::size_t
    // index.
    if (column < 0 || column >= kColumnCount)
        return {};
    return QString::fromUtf16(kColumnCaptions[static_cast<std::size_t>(column)]);
}

// Only the captions, the program title and the new journal base come from here.
JournalTexts sJournalTexts()
{
    JournalTexts texts;
    // kColumnCount is defined as JournalTexts::ColumnCount, so this loop covers the array and the
    // journal's captions alike.
    for (int c = 0; c < kColumnCount; ++c)
        texts.Captions[static_cast<std::size_t>(c)] = sColumnCaption(c);
    texts.ProgramTitle = sProgramTitle();
    texts.NewJournalBase = sNewFileBase();
    return texts;
}

// TMessageList::Text puts this after its separator: with five listed and 12 more it ends «…и ещё
// 12.».
QString sListMore()
{
    return QStringLiteral("…и ещё %1.");
}
// The … ends the cut text, and the \n puts the note on a line below it.
QString sMessageCut()
{
    return QStringLiteral("…\n(сообщение слишком длинное и показано не целиком)");
}
QString sNormsFileNotText()
{
    return QStringLiteral("Файл норм %1 — не текст: в строке %2 есть знаки, каких в тексте не бывает. "
                          "Нормы не действуют.");
}
// %2 is the byte limit, not the file's size.
QString sNormsFileTooLarge()
{
    return QStringLiteral("Файл норм %1 слишком велик для файла норм (больше %2 байт). Нормы не действуют.");
}
QString sSuppliersFileNotText()
{
    return QStringLiteral("Файл поставщиков %1 — не текст: в строке %2 есть знаки, каких в тексте не бывает. "
                          "Ячейка «Проба» его не предлагает.");
}
QString sSuppliersFileTooLarge()
{
    return QStringLiteral("Файл поставщиков %1 слишком велик (больше %2 байт). Ячейка «Проба» его не предлагает.");
}
QString sSuppliersFileCaption()
{
    return QStringLiteral("Список поставщиков");
}
// %2 is a reason such as sNotJournalUtf8; unlike sNotJournalOpen, this text says the file is read
// in its own encoding.
QString sForeignTextOpen()
{
    return QStringLiteral("Файл %1 не похож на журнал: %2.\n"
                          "Журнал — это текст в кодировке Windows-1251. Программа прочитает этот файл в его "
                          "кодировке, а сохранит журнал в него только целиком в Windows-1251, спросив перед этим; "
                          "можно и сохранить журнал в другой файл.\n"
                          "Открыть его?");
}
QString sForeignTextLacking()
{
    return QStringLiteral("Знаков, которых нет в Windows-1251, в нём %1 (%2). В журнале на их месте будет знак «?»; "
                          "в самом файле они останутся, пока журнал не сохранят в него.");
}
QString sForeignTextSave()
{
    return QStringLiteral("Файл %1 открыт как журнал, хотя %2.\n"
                          "Сохранить журнал в этот файл целиком в кодировке Windows-1251? Прежнее содержимое "
                          "файла будет заменено.\n"
                          "Если нет, файл останется как есть, а журнал можно сохранить в другой файл командой "
                          "«Сохранить как».");
}
QString sForeignTextSaveLacking()
{
    return QStringLiteral("Знаков, которых нет в Windows-1251, в файле было %1 (%2); в журнале на их месте стоит "
                          "«?», и так они и будут записаны.");
}
QString sOutboxUnavailable()
{
    return QStringLiteral("Архив результатов %1 не открывается (%2). Программа работает как прежде, результаты "
                          "защищает журнал восстановления, но в центральную базу они не попадут, пока архив "
                          "не заработает.");
}
QString sOutboxReplaced()
{
    return QStringLiteral("Архив результатов %1 повреждён (%2); он сохранён как %3, начат новый архив.");
}
// Lower-case fragments for the %2 of sOutboxReplaced.
QString sOutboxNotADatabase()
{
    return QStringLiteral("это не файл базы данных");
}
QString sOutboxDamaged()
{
    return QStringLiteral("проверка нашла в нём ошибки");
}
QString sOutboxForeignSchema()
{
    return QStringLiteral("он устроен не так, как ждёт эта версия программы");
}
QString sOutboxNotSetAside()
{
    return QStringLiteral("повреждённый архив не удалось сохранить под другим именем");
}
QString sOutboxDatabaseError()
{
    return QStringLiteral("ошибка базы данных: %1");
}
// %1 the archive, %2 the cause; the text says the acknowledgement waits until the write succeeds.
QString sOutboxNotSecured()
{
    return QStringLiteral("Внимание: результат не записан в архив %1 (%2); анализатор не получит подтверждения, "
                          "пока запись не удастся.");
}
QString sOutboxCaption()
{
    return QStringLiteral("Архив результатов");
}

QString sCentralWorks()
{
    return QStringLiteral("Связь с центральной базой в порядке: станция «%1».");
}
// Each named problem returns its own text; Other breaks out to the general text after the switch,
// as does any value the switch does not list. With no default label, compilers that warn on
// unhandled enumerators flag a new kind left out here.
QString sCentralProblem(TCentralProblem Problem)
{
    switch (Problem) {
    // Unlike sCentralWorks it names no station.
    case TCentralProblem::None: return QStringLiteral("Связь с центральной базой в порядке.");
    case TCentralProblem::ServerUnreachable:
        return QStringLiteral("Сервер центральной базы не отвечает. Проверьте адрес сервера в настройках, сеть "
                              "и работает ли сервер.");
    case TCentralProblem::WrongPassword:
        return QStringLiteral("Сервер центральной базы не принял пароль станции. Проверьте строку станции в файле "
                              "паролей (pgpass) или попросите администратора выдать новую.");
    case TCentralProblem::CertificateNotTrusted:
        return QStringLiteral("Защищённое соединение с сервером центральной базы не установлено: его сертификат "
                              "не заслуживает доверия или сервер не поддерживает TLS. Проверьте сертификат центра "
                              "сертификации и имя сервера в настройках.");
    case TCentralProblem::SchemaTooOld:
        return QStringLiteral("Центральная база устарела для этой версии программы. Администратору нужно обновить "
                              "её командой «nivara-central migrate».");
    case TCentralProblem::RoleNotAllowed:
        return QStringLiteral("Пользователь, указанный в настройках, не является станцией центральной базы. "
                              "Проверьте настройки или попросите администратора добавить станцию.");
    case TCentralProblem::Other: break;
    }
    return QStringLiteral("Ошибка центральной базы.");
}

// The status bar forms are short and begin «База:»; the longer forms are for the hint.
QString sCentralOff()
{
    return QStringLiteral("База: не подключена");
}

QString sCentralConnecting()
{
    return QStringLiteral("База: подключение…");
}

QString sCentralAllSent()
{
    return QStringLiteral("База: всё передано");
}

// %2 comes first in the text, yet arg still fills %1 first: arg(3).arg("08:15") gives «База: с
// 08:15 в очереди 3».
QString sCentralWaiting()
{
    return QStringLiteral("База: с %2 в очереди %1");
}
// %1 how many wait, %2 the time of the earliest; the whole form of sCentralWaiting, for the hint.
QString sCentralWaitingHint()
{
    return QStringLiteral("Ждут передачи в центральную базу: %1, самый ранний от %2.");
}

QString sCentralNoLink()
{
    return QStringLiteral("База: нет связи");
}

QString sCentralLastConfirmed()
{
    return QStringLiteral("Последняя передача: %1");
}

QString sCentralOutboxProblem()
{
    return QStringLiteral("Архив результатов на этом компьютере недоступен для передачи.");
}

QString sCentralSettingsCaption()
{
    return QStringLiteral("Центральная база");
}

QString sCentralSettingsMenu()
{
    return QStringLiteral("Центральная база…");
}

QString sCentralStationLabel()
{
    return QStringLiteral("Станция:");
}

QString sCentralDatabaseLabel()
{
    return QStringLiteral("Подключение:");
}

QString sCentralDatabaseHint()
{
    return QStringLiteral(
        "Строка подключения PostgreSQL, например host=db.example.ru dbname=nivara user=… sslmode=verify-full. Пароль "
        "хранится в файле паролей (pgpass), не здесь. Пустая строка — передача выключена.");
}

// The button's caption while idle; sCentralChecking replaces it while a check runs.
QString sCentralCheck()
{
    return QStringLiteral("Проверить");
}

QString sCentralChecking()
{
    return QStringLiteral("Проверка…");
}

QString sCentralSchemaVersion()
{
    return QStringLiteral("Версия схемы базы: %1.");
}

QString sCentralOtherStationName()
{
    return QStringLiteral("В базе эта станция называется «%1», а в настройках — «%2».");
}

QString sCentralSettingsNotWritten()
{
    return QStringLiteral("Настройки связи с базой не записаны в %1: %2");
}

} // namespace ProgramTexts
