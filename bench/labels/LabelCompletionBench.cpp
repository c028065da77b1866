// The label cell's completion while the operator types, with a suppliers'
// file of 0, 1,000 and 100,000 names and a day's journal of labels.
//
// Before the Google Benchmark runs it prints, for each size, milliseconds
// per keystroke over a typing script (letters that narrow the list,
// backspaces that widen it, a fresh start): the mean and the 95th percentile
// of the wall time, the worst in CPU time (which the machine's other work
// does not inflate), the time to open an editor on the label cell, and the
// ratio of a keystroke to one without a suppliers' file. Target: at most
// 10 ms per keystroke at 100,000 names.

#include "app/window/LabelCompletion.h"
#include "storage/Cp1251.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const int Sizes[] = {0, 1'000, 100'000};
QTemporaryDir *workDir = nullptr;

QString SupplierFile(int count)
{
    return workDir->filePath(QStringLiteral("suppliers%1.txt").arg(count));
}

// Names as a station keeps them: farms, firms and people, with numbers.
void WriteSupplierFile(int count)
{
    static const char16_t *kinds[] = {u"ООО", u"ИП", u"КФХ", u"СПК", u"Колхоз", u"АО"};
    static const char16_t *words[] = {u"Заря",    u"Рассвет", u"Иванов",  u"Петров", u"Нива",
                                      u"Луговое", u"Сидоров", u"Берёзка", u"Восход", u"Молочный край"};
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 «%2 %3»\r\n")
                    .arg(QString::fromUtf16(kinds[i % 6]), QString::fromUtf16(words[(i / 6) % 10]))
                    .arg(i);
    QFile file(SupplierFile(count));
    file.open(QIODevice::WriteOnly);
    file.write(Cp1251::Encode(text));
}

QStringList DayLabels()
{
    QStringList labels;
    for (int i = 0; i < 60; ++i)
        labels << QStringLiteral("проба %1").arg(i);
    return labels;
}

// One key as the keyboard sends it: to the list while it is open (it hands
// letters on to the editor), otherwise to the editor.
void Key(QLineEdit &editor, int key, const QString &text)
{
    QWidget *to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : &editor;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &release);
    QCoreApplication::processEvents();
}

struct TStroke {
    int Key;
    QString Text;
};

// Narrowing, widening and starting again, as a label is typed and corrected.
std::vector<TStroke> Script()
{
    std::vector<TStroke> strokes;
    const auto type = [&](const QString &text) {
        for (const QChar c : text)
            strokes.push_back({Qt::Key_unknown, QString(c)});
    };
    const auto back = [&](int n) {
        for (int i = 0; i < n; ++i)
            strokes.push_back({Qt::Key_Backspace, QString()});
    };
    type(QStringLiteral("зар"));
    back(2);
    type(QStringLiteral("ива"));
    back(4);
    type(QStringLiteral("нива 12"));
    back(7);
    type(QStringLiteral("о"));
    back(1);
    return strokes;
}

// The editor as the grid opens it on a label cell, with the list attached.
struct TEditor {
    explicit TEditor(int suppliers)
        : Completion([] { return DayLabels(); }, [suppliers] { return SupplierFile(suppliers); })
    {
        Editor.resize(200, 24);
        Editor.show();
        Editor.activateWindow();
        Editor.setFocus();
        QCoreApplication::processEvents();
    }
    QLineEdit Editor;
    TLabelCompletion Completion;
};

struct TFigures {
    double MeanMs = 0;
    double P95Ms = 0;
    double WorstCpuMs = 0; // the machine's other work aside
    double AttachMs = 0;
};

TFigures Measure(int suppliers)
{
    TEditor editor(suppliers);
    TFigures figures;
    QElapsedTimer timer;
    const std::vector<TStroke> script = Script();
    std::vector<double> strokes;
    double worstCpu = 0;
    for (int round = 0; round < 3; ++round) {
        editor.Editor.clear();
        timer.start();
        editor.Completion.Attach(&editor.Editor);
        const double attach = double(timer.nsecsElapsed()) / 1e6;
        if (round > 0) // the first round reads the file
            figures.AttachMs = std::max(figures.AttachMs, attach);
        for (const TStroke &stroke : script) {
            const std::clock_t cpu = std::clock();
            timer.start();
            Key(editor.Editor, stroke.Key, stroke.Text);
            strokes.push_back(double(timer.nsecsElapsed()) / 1e6);
            worstCpu = std::max(worstCpu, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
        }
    }
    double sum = 0;
    for (double ms : strokes)
        sum += ms;
    figures.MeanMs = sum / double(strokes.size());
    std::sort(strokes.begin(), strokes.end());
    figures.P95Ms = strokes[strokes.size() * 95 / 100];
    figures.WorstCpuMs = worstCpu;
    return figures;
}

void PrintSummary()
{
    std::printf("%-10s %14s %10s %14s %10s %10s\n", "suppliers", "ms/keystroke", "p95 ms", "worst cpu ms", "open ms",
                "vs none");
    double none = 0;
    Measure(0); // the list's first showing costs what no later one does
    for (int suppliers : Sizes) {
        const TFigures f = Measure(suppliers);
        if (suppliers == 0)
            none = f.MeanMs;
        // Qt's own formatting: a point whatever the C library's locale.
        std::fputs(qPrintable(QString::asprintf("%-10d %14.2f %10.2f %14.2f %10.2f %10.2f\n", suppliers, f.MeanMs,
                                                f.P95Ms, f.WorstCpuMs, f.AttachMs, none > 0 ? f.MeanMs / none : 0.0)),
                   stdout);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// One pass of the typing script, per keystroke.
void BM_Keystroke(benchmark::State &state)
{
    TEditor editor(int(state.range(0)));
    const std::vector<TStroke> script = Script();
    editor.Completion.Attach(&editor.Editor);
    std::size_t next = 0;
    for (auto _ : state) {
        const TStroke &stroke = script[next];
        Key(editor.Editor, stroke.Key, stroke.Text);
        next = (next + 1) % script.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Keystroke)->Arg(Sizes[0])->Arg(Sizes[2])->Unit(benchmark::kMillisecond);

// Opening an editor on a label cell.
void BM_OpenEditor(benchmark::State &state)
{
    TEditor editor(int(state.range(0)));
    editor.Completion.Attach(&editor.Editor); // reads the file
    for (auto _ : state)
        editor.Completion.Attach(&editor.Editor);
}
BENCHMARK(BM_OpenEditor)->Arg(Sizes[0])->Arg(Sizes[2])->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    workDir = &dir;
    for (int suppliers : Sizes)
        WriteSupplierFile(suppliers);
    PrintSummary();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
