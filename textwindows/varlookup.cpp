/*
 * Offers modal pick lists of the reserved variables and of the user's global symbols, and pastes
 * the chosen name into the input window; it also keeps the filterable list of unit-root
 * procedures. ReservedVariableNames() and UserVariableNames() build sorted names with a bit mask
 * of categories, the dialog narrows them by mask, and RunLookup() inserts what was picked. List
 * rows hold positions counted from 1, not text, and 0 stands for no pick. The names must therefore
 * keep their order while a dialog shows them, and the sort and the type-ahead search must use the
 * same percent rule.
 */
#include "textwindows/varlookup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "textwindows/funcwizard.h"
#include "textwindows/textwin.h"
#include "core/matrix.h"
#include "core/typeinfo.h"
#include "language/symbols.h"
#include "language/variables.h"

namespace {

// Gives category k the bit k - 1, so Cat(1) is 1 and Cat(5) is 16. k has to lie between 1 and 64,
// because a shift by a negative count or by 64 is undefined.
constexpr std::uint64_t Cat(int k) { return std::uint64_t{1} << (k - 1); }

// Returns a pointer into the given name, not a copy, so the name must outlive its use. "%%X"
// becomes "X" when every is set and "%X" when it is not; null counts as an empty name.
const char* SkipPercent(const char* name, bool every) {
    if (!name) return "";
    if (every) {
        while (*name == '%') ++name;
    } else if (*name == '%') {
        ++name;
    }
    return name;
}

}  // namespace

// A variable that belongs to several categories has their bits joined: Cat(2) | Cat(5) is 2 + 16 =
// 18, so it is listed under both. The rows need not be in order here, because
// ReservedVariableNames() sorts its own copy.
const std::vector<ReservedVariableHelp>& ReservedVariableHelpTable() {
    static const std::vector<ReservedVariableHelp> table = {
    {"%BETA", Cat(2) | Cat(5), "Coefficient Vector"},
    {"%BETASYS", Cat(2) | Cat(5), "(Full) Coefficient Vector"},
    {"%CDSTAT", Cat(4), "Test Statistic"},
    {"%CONVCRIT", Cat(5), "Convergence Criterion"},
    {"%CONVERGED", Cat(5), "0-1 Indicator for Convergence"},
    {"%CMOM", Cat(2) | Cat(5), "Cross Product/MCOV Matrix"},
    {"%COEFF", Cat(1), "Coefficient Matrix for ALLOCATE Equations"},
    {"CONSTANT", Cat(1), "Series of Ones"},
    {"%CVCRIT", Cat(5), "Convergence Criterion"},
    {"%DOFORPASS", Cat(7), "Pass number through DOFOR loop"},
    {"%DURBIN", Cat(2) | Cat(5), "Durbin-Watson"},
    {"%EBW", Cat(6), "Equivalent Bandwidth"},
    {"%EDF", Cat(6), "Equivalent Degrees of Freedom"},
    {"%ERRCODE", Cat(7), "Error Code"},
    {"%ESALPHA", Cat(8), "ESMOOTH Level Smoothing Parameter"},
    {"%ESDELTA", Cat(8), "ESMOOTH Trend Smoothing Parameter"},
    {"%ESGAMMA", Cat(8), "ESMOOTH Seasonal Smoothing Parameter"},
    {"%FUNCVAL", Cat(5), "Final Function Value"},
    {"%FRACT01", Cat(3), "1% Fractile from STATS(FRACTILES)"},
    {"%FRACT05", Cat(3), "5% Fractile from STATS(FRACTILES)"},
    {"%FRACT10", Cat(3), "10% Fractile from STATS(FRACTILES)"},
    {"%FRACT25", Cat(3), "25% Fractile from STATS(FRACTILES)"},
    {"%FRACT50", Cat(3), "50% Fractile (median) from STATS(FRACTILES)"},
    {"%FRACT75", Cat(3), "75% Fractile from STATS(FRACTILES)"},
    {"%FRACT90", Cat(3), "90% Fractile from STATS(FRACTILES)"},
    {"%FRACT95", Cat(3), "95% Fractile from STATS(FRACTILES)"},
    {"%FRACT99", Cat(3), "99% Fractile from STATS(FRACTILES)"},
    {"%FSTAT", Cat(3), "Regression F Statistic"},
    {"%FSIGNIF", Cat(3), "Significance of Regression F Statistic"},
    {"%GARCHV", Cat(5), "Internal Series for GARCH Variance"},
    {"I", Cat(1), "Integer Variable for Loops"},
    {"%INTERACTIVE", Cat(7), "0-1 Indicator for Interactive Mode vs Batch"},
    {"%ITERS", Cat(5), "Iterations Taken"},
    {"J", Cat(1), "Integer Variable for Loops"},
    {"%JBSTAT", Cat(3), "Jarque-Bera Normality Test Statistic"},
    {"%JBSIGNIF", Cat(3), "Jarque-Bera Normality Test Signif Level"},
    {"%JSTAT", Cat(2) | Cat(5), "GMM Overidentification Test Statistic"},
    {"%JSIGNIF", Cat(2) | Cat(5), "GMM Overidentification Test Significance Level"},
    {"%LOGDET", Cat(5), "Log Determinant of Covariance Matrix of Residuals"},
    {"%KAPPA", Cat(6), "Correction Divisor from TAPER"},
    {"%KURTOSIS", Cat(3), "Excess Kurtosis"},
    {"%LAGRANGE", Cat(5), "Vector of Lagrange Multipliers"},
    {"%LOGL", Cat(2) | Cat(5), "Log Likelihood"},
    {"%MAXENT", Cat(3), "Entry at Which Series Maximum is Attained"},
    {"%MAXIMUM", Cat(3), "Maximum Value"},
    {"%MEAN", Cat(3), "Sample Mean"},
    {"%MEANV", Cat(9), "Vector of Means"},
    {"%MEDIAN", Cat(3), "Median from STATS(FRACTILES)"},
    {"%MENUCHOICE", Cat(10), "Mapped Choice Value from USERMENU"},
    {"%MENUSTATUS", Cat(10), "Selected Choice from MENU/CHOICE"},
    {"%MINENT", Cat(3), "Entry at Which Series Minimum is Attained"},
    {"%MINIMUM", Cat(3), "Minimum Value"},
    {"%MVGAVGE", Cat(1), "Internal Series for Moving Average"},
    {"%NA", Cat(1), "Missing Value"},
    {"%NARMA", Cat(5), "Number of ARMA Parameters"},
    {"%NCMOM", Cat(2) | Cat(5), "Size of CMOM/MCOV Matrix"},
    {"%NCORRECT", Cat(5), "Number of Observations Correctly Predicted"},
    {"%NDF", Cat(2) | Cat(5), "Number of Degrees of Freedom"},
    {"%NDFQ", Cat(5), "Number of Degrees of Freedom of Q Statistic"},
    {"%NDFTEST", Cat(2) | Cat(5), "Number of Degrees of Freedom of Test Statistic"},
    {"%NDFINDIV", Cat(13), "Degrees of Freedom (between individuals)"},
    {"%NDFTIME", Cat(13), "Degrees of Freedom (between time periods)"},
    {"%NDFJ", Cat(2) | Cat(5), "Number of Degrees of Freedom of J Statistic"},
    {"%NINSTR", Cat(2) | Cat(5), "Number of Instruments"},
    {"%NMISS", Cat(2) | Cat(5), "Number of Missing/Skipped Data Points"},
    {"%NOBS", Cat(2) | Cat(5), "Number of (Usable) Observations"},
    {"%NREG", Cat(2) | Cat(5), "Number of Regressors"},
    {"%NREGMEAN", Cat(5), "Number of Regressors in Mean Model(s)"},
    {"%NREGSYSTEM", Cat(11), "Number of Regressors in the VAR System"},
    {"%NVAR", Cat(11), "Number of Dependent Variables"},
    {"%NFREE", Cat(5), "Number of Freely Estimated Parameters"},
    {"%NGROUP", Cat(5), "Number of Groups in GROUP option"},
    {"%NULL", Cat(1), "Empty/Undefined Variable"},
    {"%PI", Cat(1), "The Value PI"},
    {"%PRIOR", Cat(11), "Matrix of Prior"},
    {"%PRJCDF", Cat(9), "CDF at the Fitted Value"},
    {"%PRJDENSITY", Cat(9), "Density at the Fitted Value"},
    {"%PRJFIT", Cat(9), "Fitted Value"},
    {"%PRJSTDERR", Cat(9), "Standard Error of Fitted Value"},
    {"%QSTAT", Cat(5), "Ljung Box Q Statistic"},
    {"%QSIGNIF", Cat(5), "Q Statistic Significance Level"},
    {"%RBARSQ", Cat(5), "R-Bar Squared"},
    {"%REPORTCOL", Cat(7), "Column Number Used in Last Insert"},
    {"%REPORTROW", Cat(7), "Row Number Used in Last Insert"},
    {"%REPORTTAGROW", Cat(7), "Row Number Tagged"},
    {"%REPORTTAGCOL", Cat(7), "Column Number Tagged"},
    {"%RESIDS", Cat(2) | Cat(5), "Internal Series for Residuals"},
    {"%RSQUARED", Cat(2) | Cat(5), "Standard R-Squared"},
    {"%RHO", Cat(2) | Cat(5), "First Order Autocorrelation of Residuals"},
    {"%RSS", Cat(2) | Cat(5), "Residual Sum of Squares"},
    {"%SCALETAP", Cat(6), "Sum of Squared Taper Weights"},
    {"%SEESQ", Cat(2) | Cat(5), "Standard Error of Estimate Squared"},
    {"%SIGMASQ", Cat(2) | Cat(5), "ML Estimate of Variance"},
    {"%SIGMA", Cat(11), "Covariance Matrix of Residuals"},
    {"%SIGNIF", Cat(4), "Significance Level of Test Statistic"},
    {"%SKEWNESS", Cat(3), "Skewness"},
    {"%SSINDIV", Cat(13), "Sum of Squares (between individuals)"},
    {"%SSTIME", Cat(13), "Sum of Squares (between time periods)"},
    {"%SSERROR", Cat(13), "Sum of Squares (error)"},
    {"%STDERRS", Cat(5), "VECTOR of Standard Errors of Coefficient Estimates"},
    {"%SUMLC", Cat(4), "Sum of Linear Combination"},
    {"T", Cat(7), "Integer Variable for Entry Number in SET/FRML"},
    {"%THEIL", Cat(12), "Information from THEIL"},
    {"TO", Cat(7), "Tag for Constructing Lists"},
    {"%TRSQ", Cat(2) | Cat(5), "Obs x Uncentered R-Squared"},
    {"%TRSQUARED", Cat(2) | Cat(5), "Obs x Standard R-Squared"},
    {"%TSTATS", Cat(2) | Cat(5), "VECTOR of T-Statistics of Coefficient Estimates"},
    {"%UZWZU", Cat(2) | Cat(5), "Criterion Function for GMM/Instrumental Variables"},
    {"%VARIANCE", Cat(3), "Sample Variance"},
    {"%VARLAGSUMS", Cat(11), "Matrix of Sums of Lag Coefficients"},
    {"%VARLC", Cat(4), "Variance of Linear Combination"},
    {"%VECMPI", Cat(11), "Matrix of Coefficients on Undifferenced Lag in VECM"},
    {"%VECMALPHA", Cat(11), "Matrix of Loadings on Cointegrating Relations in VECM"},
    {"%VINDIV", Cat(13), "Variance of Individual Component"},
    {"%VRANDOM", Cat(13), "Variance of Random Component"},
    {"%VTIME", Cat(13), "Variance of Time Component"},
    {"%WMATRIX", Cat(5), "Weight Matrix"},
    {"%X", Cat(1), "Matrix for Data Created on ALLOCATE"},
    {"%XX", Cat(2) | Cat(5), "X'X inverse or covariance matrix of coefficients"},
    {"%XXSYS", Cat(2) | Cat(5), "(Full) Covariance matrix of coefficients"},
    {"%Z", Cat(6), "Matrix for Data Created on FREQUENCY"},
    };
    return table;
}

// The position of a name is its category number in Cat(): "Regression" stands at 2. "All" at 0 has
// no bit, so a new category goes at the end or the table's numbers must change with it.
const std::vector<const char*>& ReservedCategoryNames() {
    static const std::vector<const char*> names = {
        "All", "Standard", "Regression", "Statistical", "Hypothesis Testing", "Nonlinear Estimation",
        "Spectral/Frequency Domain", "Utility", "Exponential Smoothing", "PRJ/Fitted Values", "Menu", "VAR",
        "Forecast", "Panel Data"};
    return names;
}

// The positions match the bits of UserVariableMask(): "Series[real]" at 1 is bit value 1,
// "Scalars" at 3 is 4, "Series[any]" at 10 is 512. The two have to be changed together.
const std::vector<const char*>& UserVariableKindNames() {
    static const std::vector<const char*> names = {"All",    "Series[real]", "Arrays[real]", "Scalars",
                                                   "Procedures/Functions", "Equations", "FRMLs", "Models",
                                                   "Parmsets", "Arrays[any]", "Series[any]"};
    return names;
}

// Compares like strcmp once the percent signs are skipped: negative, zero or positive, byte by
// byte and with case counting. "%BETA" against "CONSTANT" gives 66 - 67 = -1, and "%X" equals "X".
// Bytes are taken as unsigned so that codes above 127 sort after the letters.
int CompareLookupNames(const char* a, const char* b, bool everyPercent) {
    const auto* x = reinterpret_cast<const unsigned char*>(SkipPercent(a, everyPercent));
    const auto* y = reinterpret_cast<const unsigned char*>(SkipPercent(b, everyPercent));
    for (; *x && *x == *y; ++x, ++y) {}
    return static_cast<int>(*x) - static_cast<int>(*y);
}

namespace {

// The sort is stable, so names that differ just in their skipped percent signs keep the order in
// which they were collected.
void SortNames(std::vector<LookupName>& names, bool everyPercent) {
    std::stable_sort(names.begin(), names.end(), [everyPercent](const LookupName& a, const LookupName& b) {
        return CompareLookupNames(a.name.c_str(), b.name.c_str(), everyPercent) < 0;
    });
}

}  // namespace

std::vector<LookupName> ReservedVariableNames() {
    std::vector<LookupName> names;
    for (const ReservedVariableHelp& r : ReservedVariableHelpTable()) names.push_back({r.name, r.categories, r.description});
    SortNames(names, false);
    return names;
}

// Turns a symbol into the category bits the dialog filters by. The kind is tested before the type,
// so a procedure or function is listed as such whatever its type. A result of 0 leaves the symbol
// visible under "All" alone.
std::uint64_t UserVariableMask(const SymbolEntry& e) {
    if (e.kind == kSymbolProcedure || e.kind == kSymbolUserFunction) return 8;
    // 513 is 512 + 1: a real series is listed under "Series[any]" and "Series[real]".
    if (e.type == kTypeSeriesReal) return 513;
    if (e.type == kTypeEquation) return 16;
    if (e.type == kTypeModel) return 64;
    const int kind = KindOf(e.type);
    if (e.type == kTypeFrml || kind == kKindFormula) return 32;
    if (e.type == kTypeParmset) return 128;
    // 258 is 256 + 2, which puts real arrays under "Arrays[any]" and "Arrays[real]"; other element
    // types get the first of these.
    if (kind >= kKindVector && kind <= kKindMatrix) return ElementOf(e.type) == kTypeReal ? 258 : 256;
    // Depends on the scalar type codes lying next to each other from kTypeInteger to kTypeString.
    if (e.type >= kTypeInteger && e.type <= kTypeString) return 4;
    return 0;
}

// Describes the current value: the size of an array, such as "3 x 4", or the number in an integer
// or real. Other types, and symbols without a value, give an empty note.
std::string UserVariableNote(const SymbolEntry& e) {
    if (e.kind != kSymbolVariable || !e.value) return "";
    char text[64] = "";
    const int kind = KindOf(e.type);
    if (kind >= kKindVector && kind <= kKindMatrix) {
        const auto* m = static_cast<const MATRIX*>(e.value);
        // Two 64-bit numbers take at most 20 characters each, 43 with the " x ", so the 64 bytes
        // suffice.
        std::snprintf(text, sizeof text, "%lld x %lld", static_cast<long long>(m->rows), static_cast<long long>(m->columns));
    } else if (e.type == kTypeInteger) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(static_cast<const ScalarValue*>(e.value)->integer));
    } else if (e.type == kTypeReal) {
        std::snprintf(text, sizeof text, "%g", static_cast<const ScalarValue*>(e.value)->real);
    }
    return text;
}

// Walks the chain in each slot of the hash table and copies name, mask and note, so the result
// does not follow later changes to the symbols. Slot order means nothing to a reader, hence the
// sort.
std::vector<LookupName> UserVariableNames() {
    std::vector<LookupName> names;
    const EHashTable& table = GlobalSymbols();
    for (int slot = 0; slot < table.SlotCount(); ++slot) {
        for (const SymbolEntry* e = table.Slot(slot); e; e = e->next) {
            if (e->system) continue;
            // The length is bounded by the field, since a name that fills it need not end in a
            // zero byte.
            std::string name(e->name, strnlen(e->name, sizeof e->name));
            // Drops the blanks that pad the name: in "GDP   " the last other character is at 2, so
            // erasing starts at 3. For a name of blanks, npos + 1 wraps to 0 and the result is
            // empty.
            name.erase(name.find_last_not_of(' ') + 1);
            names.push_back({name, UserVariableMask(*e), UserVariableNote(*e)});
        }
    }
    SortNames(names, true);
    return names;
}

// ---- the name list ----

IdentifierNameSelectList::IdentifierNameSelectList(EList* list, const std::vector<LookupName>& names, bool everyPercent)
    : DialogSelectList(kListDoubleClicks | kListEscapeToOwner, list), names_(names), everyPercent_(everyPercent) {}

std::string IdentifierNameSelectList::FormatItem(std::uint64_t value) {
    return value >= 1 && value <= names_.size() ? names_[value - 1].name : "";
}

// Character messages drive the type-ahead search; other messages go to the base list.
int IdentifierNameSelectList::HandleKey(int message, int key, int isKeyDown) {
    if (message == plat::kMsgChar) {
        // The comparison is case-sensitive and the reserved names are in capitals, so a typed "b"
        // has to become "B" to find "%BETA".
        const int c = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
        if ((c == plat::kKeyBack || (c >= 32 && c <= 159)) && typeAhead.AddKey(c)) {
            // Backspace can leave the typed text empty; the current row then stays where it is.
            if (typeAhead.Length() > 0 && entries && entries->count > 0) {
                // The first listed name not below the typed text.
                std::int64_t line = 0;
                // Stops on the last row at the latest, so text beyond the last name selects that
                // one. With BETA, CONSTANT and X listed, "CO" passes BETA and stops at CONSTANT.
                // The search needs the list sorted under the same everyPercent.
                while (line < entries->count - 1 &&
                       CompareLookupNames(FormatItem(entries->entries[static_cast<std::size_t>(line)].value).c_str(),
                                          typeAhead.Text(), everyPercent_) < 0)
                    ++line;
                SetCurrent(line, 1);
            }
            // A row reached by typing must not look like a double click, which OnItemEvent()
            // recognises by activation 2 and answers by pasting.
            activation = 0;
            return 1;
        }
        typeAhead.Clear();
        return 0;
    }
    return DialogSelectList::HandleKey(message, key, isKeyDown);
}

// ---- the lookup ----

const plat::DialogTemplate& IdentifierPickTemplate() {
    static const plat::DialogTemplate t = LookupDialogTemplate("Identifier Lookup", "Paste", "Symbol Name");
    return t;
}

// The name list is built from the member names_, because the parameter of the same purpose has
// already been moved from.
IdentifierPickDialogClass::IdentifierPickDialogClass(std::vector<LookupName> names,
                                                     const std::vector<const char*>& categories, bool everyPercent)
    : EDialog(8, nullptr, &IdentifierPickTemplate()),
      names_(std::move(names)),
      categoryNames_(categories),
      categoryList_(&categories_, categories),
      nameList_(&entries_, names_, everyPercent) {
    for (std::uint64_t c = 1; c <= categories.size(); ++c) categories_.AddUnique(c);
}

// Shows the names that share a bit with mask, or the whole list for 0. Room for every name is
// reserved first, since the loop writes entries by index. A row stores its position in names_ plus
// 1, not its place in the filtered list, so Chosen() still finds the right name. The earlier
// selection is dropped.
void IdentifierPickDialogClass::FillNames(std::uint64_t mask) {
    entries_.Reserve(static_cast<std::int64_t>(names_.size()), false);
    entries_.count = 0;
    entries_.selectedCount = 0;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (mask == 0 || (names_[i].mask & mask) != 0) entries_.entries[static_cast<std::size_t>(entries_.count++)] = {i + 1, 0};
    nameList_.ResetContents();
    nameList_.InvalidateView(0);
}

// The pointer leads into names_, so it is good for as long as the dialog and that vector stay
// unchanged.
const LookupName* IdentifierPickDialogClass::Chosen() {
    const std::uint64_t value = entries_.FirstSelected();
    return value >= 1 && value <= names_.size() ? &names_[value - 1] : nullptr;
}

// Both lists are attached to their items before their contents are set. The dialog starts with the
// unfiltered names and empty description fields.
void IdentifierPickDialogClass::OnInit() {
    AttachSelectList(4, &categoryList_);
    AttachSelectList(6, &nameList_);
    categoryList_.ResetContents();
    FillNames(0);
    SetItemText(7, "");
    SetItemText(8, "");
    FocusItem(4);
}

int IdentifierPickDialogClass::OnItemEvent(int item, int, int) {
    if (item != 4 && item != 6) return 1;
    if (item == 4) {
        const std::uint64_t v = categories_.FirstSelected();
        // Category values start at 1 for "All", so value 2 is bit 0 and value 6 gives 1 << 4 = 16,
        // which is Cat(5). Values 0 and 1 lift the filter and avoid a negative shift.
        FillNames(v >= 2 ? std::uint64_t{1} << (v - 2) : 0);
    }
    // The picked name and what is known of it; nothing while none is picked.
    const LookupName* n = Chosen();
    SetItemText(7, n ? n->name : "");
    SetItemText(8, n ? n->description : "");
    // A double click (or Return) on a name pastes it at once.
    return item == 6 && n && nameList_.activation == 2 ? 0 : 1;
}

// Copies the name out, as RunLookup() reads pasted after the dialog has ended. Without a pick it
// is not set, and nothing is inserted.
void IdentifierPickDialogClass::OnClose() {
    if (const LookupName* n = Chosen()) pasted = n->name;
}

namespace {

// The input window is looked up after the dialog has closed, because the role may have changed
// meanwhile. If there is none, the name is still returned to the caller.
std::string RunLookup(std::vector<LookupName> names, const std::vector<const char*>& categories, bool everyPercent) {
    IdentifierPickDialogClass lookup(std::move(names), categories, everyPercent);
    lookup.RunModal();
    if (!lookup.pasted.empty())
        if (VoskTextDocument* input = TheTextWindowsState().inputWindow.load()) input->InsertText(lookup.pasted);
    return lookup.pasted;
}

}  // namespace

// The last argument repeats the percent rule that ReservedVariableNames() sorts by; a different
// one would mislead the type-ahead search. The same holds for true and UserVariableNames() below.
std::string RunStandardVariablesDialog() { return RunLookup(ReservedVariableNames(), ReservedCategoryNames(), false); }

std::string RunUserVariablesDialog() { return RunLookup(UserVariableNames(), UserVariableKindNames(), true); }

bool VariableLookupsOffered() { return FunctionWizardOffered(); }

// ---- the unit-root procedures ----

const std::vector<UnitRootProcedure>& UnitRootProcedures() {
    // A procedure is known by its place here: "@KPSS" is the fourth row, so its list value is 4
    // and SelectedRow() returns 3.
    static const std::vector<UnitRootProcedure> table = {
        {"Dickey-Fuller (augmented)", "@DFUNIT", true, 1, 1, 1, {0, 1, 2}},
        {"Phillips-Perron", "@PPUNIT", false, 1, 1, 1, {1, 2}},
        {"ERS (Elliot-Rothenberg-Stock)", "@ERSTEST", false, 1, 1, 1, {0, 1, 2}},
        {"KPSS (Kwiatkowski, etc.)", "@KPSS", false, 2, 3, 1, {1, 2}},
        {"Schmidt-Phillips", "@SPUNIT", false, 1, 2, 1, {1, 2, 3, 4, 5}},
        {"Zivot-Andrews", "@ZIVOT", true, 1, 1, 2, {2}},
        {"Lee-Strazicich", "@LSUNIT", true, 1, 2, 2, {2}},
    };
    return table;
}

// Fills the rows with no filter set, so the list is complete before it is first shown.
UnitRootSelectList::UnitRootSelectList() : DialogSelectList(kListEscapeToOwner, &rows_) { Fill(0, 0, 0); }

std::string UnitRootSelectList::FormatItem(std::uint64_t value) {
    const auto& table = UnitRootProcedures();
    return value >= 1 && value <= table.size() ? table[value - 1].display : "";
}

// Returns the index in UnitRootProcedures(), not the visible line, or -1 when nothing is selected.
int UnitRootSelectList::SelectedRow() {
    const std::uint64_t v = rows_.FirstSelected();
    return v >= 1 ? static_cast<int>(v - 1) : -1;
}

// Looks for the row by its value, because filtering changes the line on which a procedure stands.
// If the filter has removed it, the selection stays as it is.
void UnitRootSelectList::SelectRow(int row) {
    for (std::int64_t i = 0; i < rows_.count; ++i)
        if (rows_.entries[static_cast<std::size_t>(i)].value == static_cast<std::uint64_t>(row + 1)) {
            rows_.SelectOnly(i);
            SetCurrent(i, 1);
            return;
        }
}

// A filter of 0 accepts any value, and the three filters must hold together. The selection is
// cleared, so a caller that wants to keep it has to read it beforehand.
void UnitRootSelectList::Fill(int nullHypothesis, int testType, int breaks) {
    const auto& table = UnitRootProcedures();
    rows_.Reserve(static_cast<std::int64_t>(table.size()), false);
    rows_.count = 0;
    rows_.selectedCount = 0;
    for (std::size_t r = 0; r < table.size(); ++r) {
        const UnitRootProcedure& p = table[r];
        if ((nullHypothesis == 0 || p.nullHypothesis == nullHypothesis) && (testType == 0 || p.testType == testType) &&
            (breaks == 0 || p.breaks == breaks))
            rows_.entries[static_cast<std::size_t>(rows_.count++)] = {r + 1, 0};
    }
}

// The selected procedure is remembered before Fill() clears the selection and is picked again
// after the refresh if it is still listed. Returns the number of rows left, which can be 0.
int UnitRootSelectList::Filter(int nullHypothesis, int testType, int breaks) {
    const int kept = SelectedRow();
    Fill(nullHypothesis, testType, breaks);
    RefreshContents();
    if (kept >= 0) SelectRow(kept);
    return static_cast<int>(rows_.count);
}
