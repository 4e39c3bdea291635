-- Number series of documents, payments and materials.

-- Next number of a series. The counter row stays locked until the caller's transaction ends,
-- so two callers never get the same number.
create or replace function udf_NextNumber(p_CodeType varchar, p_ScopeID varchar, p_Period varchar)
returns integer
language sql
volatile
as $$
    insert into Code_Counter as c (Code_Type, Scope_ID, Period, Last_No)
    values (p_CodeType, p_ScopeID, p_Period, 1)
    on conflict (Code_Type, Scope_ID, Period) do update set Last_No = c.Last_No + 1
    returning c.Last_No
$$;

-- Zero-padded to at least p_width digits, never cut.
create or replace function udf_PadNumber(p_value integer, p_width integer)
returns text
language sql
immutable
as $$
    select lpad(p_value::text, greatest(p_width, length(p_value::text)), '0')
$$;

-- Document number of a warehouse: code, warehouse letter, yymmdd, 5-digit count of the day,
-- e.g. GSA24011500001. Sorts by date as text within a warehouse and kind. Numbers are looked
-- up as citext, the column's type: compared as text the unique index would read every number
-- of the warehouse.
create or replace function usp_CreateStoreCode(p_DepartmentID varchar, p_CodeType varchar,
                                               out StoreCode varchar)
language plpgsql
as $$
declare
    v_code text := upper(trim(coalesce(p_CodeType, '')));
    v_day  text := to_char(localtimestamp, 'YYMMDD');
    v_dept text;
begin
    if v_code not in ('GS', 'XF', 'RK', 'CK', 'PD', 'DB', 'DR') then
        raise exception 'unknown warehouse document series %', p_CodeType;
    end if;
    select left(coalesce(Department_No::text, ''), 1) into v_dept
      from Department where Department_ID = p_DepartmentID;
    if not found then
        raise exception 'unknown warehouse %', p_DepartmentID;
    end if;
    -- A number stored already (a restore or a clearing set the count back) is passed over.
    loop
        StoreCode := v_code || v_dept || v_day
                     || udf_PadNumber(udf_NextNumber(v_code, p_DepartmentID, v_day), 5);
        exit when not exists (select 1 from OperateMst
                               where Department_ID = p_DepartmentID and Operate_No = StoreCode::citext);
    end loop;
end
$$;

-- Whether an order or payment number is stored: orders ('GD', 'XD') and payments ('SS', 'GF')
-- keep their numbers in tables of their own.
create or replace function udf_CustCodeStored(p_CustCode varchar)
returns boolean
language sql
stable
as $$
    select case when upper(left(p_CustCode, 2)) in ('SS', 'GF')
                then exists (select 1 from Pay where Pay_No = p_CustCode::citext)
                else exists (select 1 from OrderMst where Order_No = p_CustCode::citext)
           end
$$;

-- Order and payment numbers: code, yymmdd, 5-digit count of the day, e.g. GD24011500001.
create or replace function usp_CreateCustCode(p_CodeType varchar, out CustCode varchar)
language plpgsql
as $$
declare
    v_code text := upper(trim(coalesce(p_CodeType, '')));
    v_day  text := to_char(localtimestamp, 'YYMMDD');
begin
    if v_code not in ('GD', 'XD', 'SS', 'GF') then
        raise exception 'unknown order or payment series %', p_CodeType;
    end if;
    loop
        CustCode := v_code || v_day || udf_PadNumber(udf_NextNumber(v_code, '', v_day), 5);
        exit when not udf_CustCodeStored(CustCode);
    end loop;
end
$$;

-- The number a new document or payment is stored under: the one its window drew, unless that was stored
-- meanwhile (drawn before a restore or a clearing set the count back); then a fresh one. The
-- lock on the number holds until the caller's transaction ends, so of two savers holding one
-- number the second sees the first one's document and draws a fresh number.
create or replace function udf_FreeStoreCode(p_DepartmentID varchar, p_StoreCode varchar)
returns varchar
language plpgsql
as $$
begin
    perform pg_advisory_xact_lock(hashtext('OperateMst'), hashtext(upper(p_DepartmentID || p_StoreCode)));
    if exists (select 1 from OperateMst where Department_ID = p_DepartmentID and Operate_No = p_StoreCode::citext) then
        return (select StoreCode from usp_CreateStoreCode(p_DepartmentID, left(p_StoreCode, 2)));
    end if;
    return p_StoreCode;
end
$$;

create or replace function udf_FreeCustCode(p_CustCode varchar)
returns varchar
language plpgsql
as $$
begin
    perform pg_advisory_xact_lock(hashtext('CustCode'), hashtext(upper(p_CustCode)));
    if udf_CustCodeStored(p_CustCode) then
        return (select CustCode from usp_CreateCustCode(left(p_CustCode, 2)));
    end if;
    return p_CustCode;
end
$$;

-- Flow number of payments: one count that never restarts.
create or replace function usp_CreateFlowCode(out FlowCode integer)
language sql
as $$
    select udf_NextNumber('FLOW', '', '')
$$;

-- Material code (also the barcode): at least six digits, skipping codes already in use.
create or replace function usp_CreateMaterialNo(out MaterialNo varchar)
language plpgsql
as $$
begin
    loop
        MaterialNo := udf_PadNumber(udf_NextNumber('MATERIAL', '', ''), 6);
        exit when not exists (select 1 from Material where Material_No = MaterialNo);
    end loop;
end
$$;
