// Creating objects of a registered in-process server: by class id and by
// ProgID, calls and their error information, releasing and unloading, and
// the failures of classes that cannot be created.
#include "tests/com/ComTestSupport.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace
{

using comtest::ComTest;
using comtest::GreeterPath;
using comtest::IsLoaded;

// Creates objects of the greeter test server in this process and follows them from class lookup to
// the unloading of their library. Each test starts from the base fixture's emptied classes tree
// with only the greeter registered, so a failed lookup comes from what the test itself asks or
// removes. Tests of unloading share one order: drop every reference, call CoFreeUnusedLibraries,
// then ask the loader. Threaded tests join their workers before checking results.
class CreationTest : public ComTest
{
protected:
    void SetUp() override
    {
        // Must come first: the base empties the classes tree, which would wipe out an earlier
        // registration.
        ComTest::SetUp();
        RegisterGreeter();
    }
};

TEST_F(CreationTest, ClassIdAndBothProgIdsCreateAGreeterThatAnswers)
{
    const QString names[] = {GuidToString(CLSID_Greeter), QString::fromLatin1(kGreeterProgId),
                             QString::fromLatin1(kGreeterVersionIndependentProgId)};
    for (const QString& name : names)
    {
        // Declared inside the loop, so each name starts from a null pointer and the object is
        // released before the next.
        ComPtr<IGreeter> greeter;
        ASSERT_EQ(greeter.CreateInstance(name), S_OK) << name.toStdString();
        QString greeting;
        EXPECT_EQ(greeter->Greet(QStringLiteral("Ada"), &greeting), S_OK);
        EXPECT_EQ(greeting, QStringLiteral("Hello, Ada!")) << name.toStdString();
    }
}

TEST_F(CreationTest, AllContextsThenOleRunThenQueryAsTheProgramDoes)
{
    void* unknown = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Greeter, nullptr, CLSCTX_ALL, IID_IUnknown, &unknown), S_OK);
    // False takes over the reference CoCreateInstance returned without adding one; an extra count
    // would outlive the pointer and keep the object alive.
    IUnknownPtr object(static_cast<IUnknown*>(unknown), false);
    EXPECT_EQ(OleRun(object.GetInterfacePtr()), S_OK);
    ComPtr<IGreeter> greeter;
    ASSERT_EQ(object.QueryInterface(&greeter), S_OK);
    // The queried pointer holds its own reference, so the greeter must still answer after this.
    object.Release();
    QString greeting;
    EXPECT_EQ(greeter->Greet(QStringLiteral("x"), &greeting), S_OK);
    EXPECT_EQ(greeting, QStringLiteral("Hello, x!"));
}

TEST_F(CreationTest, AFailedCallBringsItsDescriptionAndTheVersionedProgIdAsSource)
{
    ComPtr<IGreeter> greeter;
    ASSERT_EQ(greeter.CreateInstance(CLSID_Greeter), S_OK);
    const HRESULT hr = greeter->Fail(QStringLiteral("The greeting failed."));
    ASSERT_EQ(hr, DISP_E_EXCEPTION);
    try
    {
        // Turns the failed code into an exception, taking the thread's pending error information
        // along when the object supports it for the given interface.
        _com_issue_errorex(hr, greeter.GetInterfacePtr(), IGreeter::kIid);
        FAIL() << "no exception";
    }
    catch (const _com_error& error)
    {
        EXPECT_EQ(error.Error(), DISP_E_EXCEPTION);
        EXPECT_EQ(error.Description(), QStringLiteral("The greeting failed."));
        EXPECT_EQ(error.Source(), QString::fromLatin1(kGreeterProgId));
    }
    // Consumed: nothing is left for the next failure.
    IErrorInfoPtr left;
    // S_FALSE means that no error information is pending on this thread.
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
}

TEST_F(CreationTest, ErrorInformationIsDroppedForAnInterfaceTheObjectDoesNotVouchFor)
{
    ComPtr<IGreeter> greeter;
    ASSERT_EQ(greeter.CreateInstance(CLSID_Greeter), S_OK);
    const HRESULT hr = greeter->Fail(QStringLiteral("stale"));
    try
    {
        // The object does not report error information for IClassFactory, so the pending text
        // cannot be tied to this call. The code survives, the information does not, and it is
        // still removed from the thread.
        _com_issue_errorex(hr, greeter.GetInterfacePtr(), IClassFactory::kIid);
        FAIL() << "no exception";
    }
    catch (const _com_error& error)
    {
        EXPECT_EQ(error.Error(), DISP_E_EXCEPTION);
        EXPECT_EQ(error.ErrorInfo(), nullptr);
    }
    IErrorInfoPtr left;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
}

TEST_F(CreationTest, TheLibraryStaysWhileObjectsOrLocksLiveAndUnloadsAfter)
{
    ComPtr<IGreeter> greeter;
    ASSERT_EQ(greeter.CreateInstance(CLSID_Greeter), S_OK);
    ASSERT_TRUE(IsLoaded(GreeterPath()));
    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsLoaded(GreeterPath())) << "unloaded under a live object";

    void* factoryObject = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_Greeter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               &factoryObject),
              S_OK);
    IClassFactoryPtr factory(static_cast<IClassFactory*>(factoryObject), false);
    // The lock belongs to the server, not to this factory pointer, so it outlasts the releases
    // below and alone keeps the library loaded.
    EXPECT_EQ(factory->LockServer(true), S_OK);
    factory.Release();
    greeter.Release();
    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsLoaded(GreeterPath())) << "unloaded under a server lock";

    // The first factory pointer was released, so the class object is fetched again to undo the
    // lock.
    ASSERT_EQ(CoGetClassObject(CLSID_Greeter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(factory->LockServer(false), S_OK);
    factory.Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(GreeterPath()));
}

TEST_F(CreationTest, AnUnloadedLibraryIsLoadedAfreshForTheNextObject)
{
    // The first round ends with the library unloaded, so the second can succeed only by loading it
    // again.
    for (int round = 0; round < 2; ++round)
    {
        ComPtr<IGreeter> greeter;
        ASSERT_EQ(greeter.CreateInstance(CLSID_Greeter), S_OK) << round;
        QString greeting;
        EXPECT_EQ(greeter->Greet(QString::number(round), &greeting), S_OK);
        EXPECT_EQ(greeting, QStringLiteral("Hello, %1!").arg(round));
        // Released by hand, since the end of the scope would come after the call that frees unused
        // libraries.
        greeter.Release();
        CoFreeUnusedLibraries();
        EXPECT_FALSE(IsLoaded(GreeterPath())) << round;
    }
}

TEST_F(CreationTest, ClassesThatCannotBeCreatedAnswerTheirCodes)
{
    const GUID unknownClass{0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The greeter is registered only as an in-process server, so asking for a local one gives the
    // same code as an unknown class. In the last case the class is found but the interface is not.
    const struct
    {
        const char* what;
        CLSID clsid;
        DWORD context;
        IID iid;
        HRESULT expected;
    } cases[] = {
        {"unregistered class", unknownClass, CLSCTX_ALL, IID_IUnknown, REGDB_E_CLASSNOTREG},
        {"local server only", CLSID_Greeter, CLSCTX_LOCAL_SERVER, IID_IUnknown,
         REGDB_E_CLASSNOTREG},
        {"interface not served", CLSID_Greeter, CLSCTX_ALL, IID_IClassFactory, E_NOINTERFACE},
    };
    for (const auto& c : cases)
    {
        // Starts as its own address, a value that is not null, so the null check afterwards proves
        // that the failed call cleared it.
        void* object = &object;
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.context, c.iid, &object), c.expected)
            << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
}

TEST_F(CreationTest, AggregationIsRefused)
{
    ComPtr<IGreeter> outer;
    ASSERT_EQ(outer.CreateInstance(CLSID_Greeter), S_OK);
    IUnknownPtr inner;
    // Passing an outer object asks for aggregation, which this class turns down, leaving the
    // pointer null.
    EXPECT_EQ(inner.CreateInstance(CLSID_Greeter, outer.GetInterfacePtr()), CLASS_E_NOAGGREGATION);
    EXPECT_FALSE(inner);
}

TEST_F(CreationTest, AClassIdKeyWithoutItsServerIsNotRegistered)
{
    // The ProgID names the class, but the class has no InprocServer32.
    ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") +
                                                   GuidToString(CLSID_Greeter) +
                                                   QStringLiteral("\\InprocServer32")),
              ERROR_SUCCESS);
    IUnknownPtr object;
    // Here the name still resolves to a class id and the server is what is absent. The unknown
    // name below fails earlier, at the resolving, and so has a different code.
    EXPECT_EQ(object.CreateInstance(QString::fromLatin1(kGreeterProgId)), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object.CreateInstance(QStringLiteral("No.Such.Class")), CO_E_CLASSSTRING);
}

TEST_F(CreationTest, EachThreadInitialisesComBeforeCreating)
{
    // Each starts with a value other than the one expected, so a result the worker did not store
    // fails its check.
    HRESULT uninitialised = S_OK;
    HRESULT first = E_FAIL;
    HRESULT second = E_FAIL;
    HRESULT created = E_FAIL;
    HRESULT afterUninitialise = S_OK;
    std::thread worker(
        [&]
        {
            IUnknownPtr object;
            uninitialised = object.CreateInstance(CLSID_Greeter);
            first = CoInitialize();
            // COM is already initialised on this thread, hence S_FALSE, but the call still counts
            // and needs its own CoUninitialize. The object is released before either of them.
            second = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            created = object.CreateInstance(CLSID_Greeter);
            object.Release();
            CoUninitialize();
            CoUninitialize();
            afterUninitialise = object.CreateInstance(CLSID_Greeter);
        });
    worker.join();
    EXPECT_EQ(uninitialised, CO_E_NOTINITIALIZED);
    EXPECT_EQ(first, S_OK);
    EXPECT_EQ(second, S_FALSE);
    EXPECT_EQ(created, S_OK);
    EXPECT_EQ(afterUninitialise, CO_E_NOTINITIALIZED);
}

TEST_F(CreationTest, ReferenceCountsStayExactUnderTwoThreads)
{
    ComPtr<IGreeter> greeter;
    ASSERT_EQ(greeter.CreateInstance(CLSID_Greeter), S_OK);
    IGreeter* raw = greeter.GetInterfacePtr();
    constexpr int kRounds = 1000000;
    // Holds each thread until both have arrived, so that the two loops overlap instead of running
    // one after the other.
    std::latch start(2);
    auto churn = [raw, &start]
    {
        start.arrive_and_wait();
        for (int i = 0; i < kRounds; ++i)
        {
            // Each round pairs its calls and greeter keeps its own reference throughout, so the
            // count cannot reach zero while the threads run. An update lost between them would
            // show in the counts below.
            raw->AddRef();
            raw->Release();
        }
    };
    std::thread a(churn);
    std::thread b(churn);
    a.join();
    b.join();
    // The smart pointer's reference alone is left: one more makes two.
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    greeter.Release();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(GreeterPath()));
}

TEST_F(CreationTest, ObjectsMadeOnOneThreadAreReleasedOnAnother)
{
    ComPtr<IGreeter> greeter;
    ASSERT_EQ(greeter.CreateInstance(CLSID_Greeter), S_OK);
    // The move leaves greeter null, so the last release happens on the worker. The lambda is
    // mutable because Release changes the captured pointer.
    std::thread worker([moved = std::move(greeter)]() mutable { moved.Release(); });
    worker.join();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(GreeterPath()));
}

} // namespace
