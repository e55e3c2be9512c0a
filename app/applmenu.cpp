#include "app/applmenu.h"

#include <set>

const std::vector<plat::MenuLine>& ApplicationMenu() {
    static const std::vector<plat::MenuLine> menu = {
    {0, 0, "&File"},
    {1, 0, "&New"},
    {2, 10004, "Editor/Text Window\bCtrl+N"},
    {2, 10102, "VoskData Window"},
    {1, 10002, "&Open...\bCtrl+O"},
    {1, 10003, "Recent Files", true},
    {1, 10005, "Close\bCtrl+W"},
    {1, 10009, "Merge..."},
    {1, 10006, "&Save\bCtrl+S"},
    {1, 10007, "Save &As..."},
    {1, 10008, "&Export..."},
    {1, 10011, "Page Setup..."},
    {1, 10010, "&Print...\bCtrl+P"},
    {1, 10001, "&Directory..."},
    {1, 10014, "Recent Directories", true},
    {1, 10108, "Pre&ferences..."},
    {1, 10110, "&Batch Mode"},
    {1, 10105, "Clear Memory"},
    {1, 10013, "E&xit"},
    {0, 0, "&Edit"},
    {1, 10021, "&Undo\bCtrl+Z"},
    {1, 10022, "Redo\bShift+Ctrl+Z"},
    {1, 10023, "Cu&t\bCtrl+X"},
    {1, 10024, "&Copy\bCtrl+C"},
    {1, 10025, "Copy Special..."},
    {1, 10026, "&Paste\bCtrl+V"},
    {1, 10027, "&Delete"},
    {1, 10028, "Select &All\bCtrl+A"},
    {1, 10031, "&Find...\bCtrl+F"},
    {1, 10032, "Find Next\bCtrl+G"},
    {1, 10033, "&Replace...\bCtrl+R"},
    {1, 10038, "Set Marker\bCtrl+."},
    {1, 10039, "Goto Marker\bShift+Ctrl+."},
    {1, 10037, "Select to Marker"},
    {1, 10202, "To Lower Case"},
    {1, 10203, "Format Comments"},
    {1, 10204, "Comment-Out Lines"},
    {1, 10205, "Uncomment Lines"},
    {1, 10206, "Indent Lines"},
    {1, 10207, "Unindent Lines"},
    {1, 10201, "Show Last &Error"},
    {0, 0, "&View"},
    {1, 10041, "&Change Layout..."},
    {1, 10301, "&Series Window"},
    {1, 10303, "Standard &Functions..."},
    {1, 10302, "Standard &Variables..."},
    {1, 10304, "&User Variables..."},
    {1, 10305, "All S&ymbols"},
    {1, 10042, "&Time Series Graph"},
    {1, 10043, "&Histogram"},
    {1, 10044, "&Box Plot"},
    {1, 10045, "&Autocorrelations"},
    {1, 10046, "Statistics"},
    {1, 10047, "&Covariance Matrix"},
    {1, 10048, "&Data Table"},
    {0, 0, "&Data/Graphics"},
    {1, 10401, "&Calendar"},
    {1, 10402, "Data (Vosk Format)"},
    {1, 10403, "&Data (Other Formats)"},
    {1, 10404, "Create Series (Data Editor)"},
    {1, 10405, "Trend/Seasonals/Dummies"},
    {1, 10406, "Transformations"},
    {1, 10407, "Differencing"},
    {1, 10408, "Filter/Smooth"},
    {1, 10409, "Moving Window Statistics"},
    {1, 10410, "X11"},
    {1, 10411, "Graph Settings"},
    {1, 10412, "Graph"},
    {1, 10413, "Scatter (X-Y) Graph"},
    {0, 0, "Data Browsers"},
    {1, 10414, "FRED(online)"},
    {1, 10415, "Haver DLX database..."},
    {1, 10416, "Fame database..."},
    {0, 0, "&Statistics"},
    {1, 10501, "&Univariate Statistics"},
    {1, 10502, "Covariance Matrix"},
    {1, 10503, "Linear &Regressions"},
    {1, 10504, "Limited/Discrete Dependent Variables"},
    {1, 10505, "Panel Data Regressions"},
    {1, 10506, "Recursive &Least Squares"},
    {1, 10507, "Regression &Tests"},
    {1, 10508, "Nonparametric Regression"},
    {1, 10509, "(Kernel) Density Estimation"},
    {1, 10510, "Equation/FRML Definition"},
    {0, 0, "&Time Series"},
    {1, 10601, "Autocorrelations"},
    {1, 10602, "Cross Correlations"},
    {1, 10603, "Unit Root Tests"},
    {1, 10604, "ARCH/GARCH"},
    {1, 10605, "Box-Jenkins (ARIMA) Models"},
    {1, 10606, "Exponential Smoothing"},
    {1, 10607, "VAR (Setup/Estimate)"},
    {1, 10608, "VAR (Forecast/Analyze)"},
    {1, 10611, "Cointegration Test"},
    {1, 10609, "Plox Cointegration"},
    {1, 10610, "Single-Equation Forecasts"},
    {0, 0, "&Window"},
    {1, 10063, "&Tile Horizontal"},
    {1, 10064, "Tile &Vertical"},
    {1, 10065, "&Cascade"},
    {1, 10067, "Close &All"},
    {1, 10068, "&Keep Open on Close All"},
    {1, 10705, "Close All &Graphs"},
    {1, 10706, "Close All &Reports"},
    {1, 10702, "Use for &Input"},
    {1, 10703, "Use for &Output"},
    {1, 10701, "Create New View"},
    {1, 10708, "Create Scratch Window"},
    {1, 10704, "Paste AND Execute"},
    {1, 10707, "Restore Report", true},
    {0, 0, "&Help"},
    {1, 10084, "&Contents"},
    {1, 10083, "&Search..."},
    {1, 10081, "&Using Help"},
    {1, 10699, "Update Procedures..."},
    {1, 10698, "Find in Files..."},
    {1, 10000, "&About Vosk..."},
    };
    return menu;
}

const std::vector<int>& CommandsNotBuilt() {
    static const std::vector<int> commands = [] {
        std::vector<int> c = {
            10008,                       // export (list and data windows)
            10084, 10083, 10081,         // no help viewer
        };
        // The wizards are grey unless they act.
        static const std::set<int> acting = {
            10404,                              // Create Series: the series editor
            10402, 10403, 10405,                // the data wizards, data creation
            10409, 10412, 10413,                // the graph, scatter and moving-window wizards
            10501, 10508, 10509,                // univariate statistics, NPREG, DENSITY
            10503, 10507,                       // the regression and regression-test wizards
            10604, 10605, 10607, 10608, 10610,  // the time-series model and forecast wizards
            10406, 10407, 10408, 10410, 10502,  // transformation, differencing, filter, X11 and VCV wizards
            10601, 10602,                       // autocorrelation and cross-correlation wizards
            10411, 10606,                       // graph settings and exponential smoothing
            10504, 10505, 10506, 10510,         // DDV/LDV, panel regression, RLS, EQUATION
            10603, 10609, 10611,                // unit roots, PLOX cointegration, cointegration test
        };
        for (int first : {10402, 10501, 10601}) {
            const int last = first == 10402 ? 10413 : first == 10501 ? 10510 : 10611;
            for (int w = first; w <= last; ++w)
                if (!acting.count(w)) c.push_back(w);
        }
        return c;
    }();
    return commands;
}
