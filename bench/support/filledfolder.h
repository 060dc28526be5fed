#pragma once

#include "support/programfolder.h"

#include <QString>

#include <memory>
#include <vector>

class TDM;

// A program folder with both databases open through a data module of its own, whose table list a benchmark
// fills with generated rows. Several can live side by side; use() makes one the program's.
class FilledFolder
{
public:
    explicit FilledFolder(int rows);
    ~FilledFolder();

    // Inserts the rows into table list in one statement. selectRows is a select over n(i), i from 1 to the
    // row count, giving the columns planid, cid, listlink, title, hashtitle, link, hashlink, litpic, paras,
    // chkflag, actionflag, posttime, postflag and errflag, and ending before its "from n". Prints how long it
    // took; false on an error.
    bool fill(const QString &selectRows);

    // Makes this folder and its data module the program's; each keeps its connections open, as the program
    // does.
    void use() const;

    TDM &dm() const { return *m_dm; }
    int rows() const { return m_rows; }

private:
    TestProgramFolder m_folder;
    std::unique_ptr<TDM> m_dm;
    int m_rows;
};

// The middle value of the times of one measurement.
double median(std::vector<double> values);
