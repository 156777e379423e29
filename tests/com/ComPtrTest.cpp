// The smart interface pointer and the object frame components build on,
// exercised on an object made in this process: who holds which reference,
// what queries answer, and when the module may be unloaded.
#include "platform/com/Com.h"

#include <gtest/gtest.h>

namespace
{

class IThing : public IUnknown
{
public:
    static constexpr IID kIid{0x5A5A0001, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    virtual int Value() = 0;

protected:
    ~IThing() = default;
};

class CThing final : public CComObjectRoot<IThing, ISupportErrorInfoImpl<IThing>>
{
public:
    explicit CThing(CComServerModule& module) : CComObjectRoot(module) {}
    int Value() override { return 42; }
};

const CLSID kThingClass{0x5A5A0002, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// An object whose queries fail with an unexpected code.
class CBroken final : public IUnknown
{
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_UNEXPECTED;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

ComPtr<IThing> MakeThing(CComServerModule& module)
{
    ComPtr<IThing> thing;
    EXPECT_EQ(CreateComObject<CThing>(IThing::kIid, thing.ReleaseAndGetVoidAddressOf(), module),
              S_OK);
    return thing;
}

// The count an extra reference would give, without keeping it.
ULONG References(IUnknown* object)
{
    const ULONG count = object->AddRef();
    object->Release();
    return count - 1;
}

TEST(ComPtrTest, CopiesHoldReferencesAndMovesHandThemOver)
{
    CComServerModule module;
    ComPtr<IThing> thing = MakeThing(module);
    ASSERT_TRUE(thing);
    EXPECT_EQ(References(thing.GetInterfacePtr()), 1u);
    {
        ComPtr<IThing> copy = thing;
        EXPECT_EQ(References(thing.GetInterfacePtr()), 2u);
        ComPtr<IThing> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(References(thing.GetInterfacePtr()), 2u);
        EXPECT_TRUE(moved == thing);
    }
    EXPECT_EQ(References(thing.GetInterfacePtr()), 1u);
    IThing* detached = thing.Detach();
    EXPECT_FALSE(thing);
    ComPtr<IThing> adopted;
    adopted.Attach(detached);
    EXPECT_EQ(References(detached), 1u);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    adopted.Release();
    EXPECT_EQ(module.GetLockCount(), 0);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(ComPtrTest, ConvertingQueriesForTheOtherInterface)
{
    CComServerModule module;
    ComPtr<IThing> thing = MakeThing(module);
    const ComPtr<ISupportErrorInfo> support(thing);
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IThing::kIid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IClassFactory), S_FALSE);
    // IUnknown comes back as the same object identity from every interface.
    const IUnknownPtr fromThing(thing);
    const IUnknownPtr fromSupport(support);
    EXPECT_TRUE(fromThing == fromSupport);
    // An interface the object lacks leaves the pointer null without throwing.
    const ComPtr<IClassFactory> factory(thing);
    EXPECT_FALSE(factory);
    // thing, support and the two IUnknown pointers; the failed query kept none.
    EXPECT_EQ(References(thing.GetInterfacePtr()), 4u);
}

TEST(ComPtrTest, MisuseRaisesComErrors)
{
    ComPtr<IThing> empty;
    try
    {
        empty->Value();
        FAIL() << "no exception";
    }
    catch (const _com_error& error)
    {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
    CBroken broken;
    try
    {
        ComPtr<IThing> thing(&broken);
        FAIL() << "no exception";
    }
    catch (const _com_error& error)
    {
        EXPECT_EQ(error.Error(), E_UNEXPECTED);
    }
    ComPtr<IThing> out;
    EXPECT_EQ(empty.QueryInterface(&out), E_POINTER);
}

TEST(ComServerTest, TheClassObjectServesOnlyItsClassAndHoldsTheModule)
{
    CComServerModule module;
    const CLSID otherClass{0x5A5A0003, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    void* object = &object;
    EXPECT_EQ(GetClassObject<CThing>(module, kThingClass, otherClass, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);

    IClassFactoryPtr factory;
    ASSERT_EQ(GetClassObject<CThing>(module, kThingClass, kThingClass, IID_IClassFactory,
                                     factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    ComPtr<IThing> thing;
    ASSERT_EQ(factory->CreateInstance(nullptr, IThing::kIid, thing.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(thing->Value(), 42);
    EXPECT_EQ(module.GetLockCount(), 2);
    void* notServed = &notServed;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &notServed), E_NOINTERFACE);
    EXPECT_EQ(notServed, nullptr);
    EXPECT_EQ(module.GetLockCount(), 2) << "a failed query must not leave an object behind";
    factory.Release();
    thing.Release();
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(ComServerTest, ReportedErrorsCarryTheGivenTextsAndCode)
{
    SetErrorInfo(0, nullptr);
    const GUID source{0x5A5A0004, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(ReportComError(kThingClass, QStringLiteral("went wrong")), DISP_E_EXCEPTION);
    IErrorInfoPtr info;
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_EQ(info->GetDescription(), QStringLiteral("went wrong"));
    // The class is not registered in this test, so it has no ProgID to name.
    EXPECT_EQ(info->GetSource(), QString());
    EXPECT_EQ(ReportComError(kThingClass, QStringLiteral("again"), E_FAIL, source), E_FAIL);
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_EQ(info->GetGUID(), source);
}

} // namespace
