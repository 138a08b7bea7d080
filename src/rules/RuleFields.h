// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

namespace zorelik {

// The one home of a rule text's field order:
//   name,T|F,HHMM-HHMM,period:days|date-date,signal[:file],repeat[:times;minutes],action:data
// Each reader splits the text afresh from a 1-based position and moves it past what it read,
// so that a caller converts each field only when it gets to it (a field past the one that
// decides is never converted, and never fails).

// The rule's time field ("0830" is 08:30), date field ("dd.mm.yyyy", empty: the null date,
// before every other) and number field. The form the editor writes is taken directly; any
// other text goes through the program's own conversion, with its message (AppError).
QTime FieldToTime(QStringView field);
QDate FieldToDate(QStringView field);
int FieldToInt(QStringView field);

// --- The list's row of a rule: its name and check mark, as the settings' load fills the list.
struct RuleRow {
    QString name;
    bool enabled = false;
};
RuleRow ReadRuleRow(const QString& text);

// --- The evaluation's steps, without copies: they run for every enabled rule on every tick.
// The name and the enabled mark, from position 1: whether the mark is "T".
bool ReadEnabledMark(QStringView text, int& pos);
struct FieldPair {
    QStringView from, to;
};
FieldPair ReadTimeFields(QStringView text, int& pos);     // "HHMM-HHMM,"
QStringView ReadPeriodField(QStringView text, int& pos);  // "0:" or "1:"
QStringView ReadDaysField(QStringView text, int& pos);    // period 0: "1111100,"
FieldPair ReadDateFields(QStringView text, int& pos);     // period 1: "date-date,"

// --- The firing's steps and the stop's.
// Moves pos from 1 past the name, the enabled mark, the time pair, the period and its data.
void SkipToSignal(const QString& text, int& pos);
// The signal's file when the signal is on.
std::optional<QString> ReadSignal(const QString& text, int& pos);
struct RepetitionFields {
    QString times, minutes;
};
std::optional<RepetitionFields> ReadRepetition(const QString& text, int& pos);
// From position 1 past the signal and the repetition: where the stop reads the action.
void SkipToAction(const QString& text, int& pos);
// Whether the action is the TV program (action 0); pos is then at its channel.
bool ReadActionIsTV(const QString& text, int& pos);
// After ReadActionIsTV: the TV action's channel, as the hand-over file gets it.
QString ReadChannel(const QString& text, int& pos);

// The command line of action 1, from pos: the program up to the first blank, the rest its
// parameters; a program in double quotes ("/opt/my dir/prog.sh" -x) is taken whole, quotes
// removed, so that a path with blanks can be started.
struct CommandFields {
    QString program, parameters;
};
CommandFields ReadCommand(const QString& text, int& pos);

// --- The whole text, for showing and storing.
struct RuleFields {
    QString name;
    bool enabled = false;
    QString timeFrom, timeTo;
    int period = 0;  // 0: the days of the week; otherwise the dates
    QString days, dateFrom, dateTo;
    bool signalOn = false;
    QString waveFile;
    bool repeat = false;
    int timesAmount = 0, minutesBetween = 0;
    int action = 0;  // 0: the TV program on channel; otherwise the command line
    int channel = 0;
    QString commandLine;
};
// Reads a whole text, so that a text that does not convert gives nothing; throws AppError.
// Period and action beyond the last choice (1) are the last.
RuleFields ReadRuleFields(const QString& text);
QString WriteRuleFields(const RuleFields& r);

}  // namespace zorelik
