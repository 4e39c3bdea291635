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
-- e.g. GSA24011500001. Sorts by date as text within a warehouse and kind.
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
    StoreCode := v_code || v_dept || v_day
                 || udf_PadNumber(udf_NextNumber(v_code, p_DepartmentID, v_day), 5);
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
    CustCode := v_code || v_day || udf_PadNumber(udf_NextNumber(v_code, '', v_day), 5);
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
