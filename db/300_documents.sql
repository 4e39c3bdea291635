-- Documents: number series, posting to stock, partner balances and the views of the
-- document windows. The model is written down in STOCK.md.

-- ---------------------------------------------------------------- columns the database assigns

-- The kind of a stock document is the series its number came from (GS, XF, RK, CK, PD, DB, DR).
alter table OperateMst
    add column Code_Type varchar(2) generated always as (upper(left(Operate_No::text, 2))) stored;
create index ix_OperateMst_Code on OperateMst (Code_Type, Department_ID, Is_Hung);

-- Unit cost at which a posted line moved the stock; null while the document is hung.
alter table OperateDtl add column Cost_Price numeric(19,6);

-- ---------------------------------------------------------------- number series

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

-- ---------------------------------------------------------------- partner balances

-- Amount of a document after its whole-document discount.
create or replace function udf_ThisAmount(p_OperateMstID varchar)
returns numeric
language sql
stable
as $$
    select coalesce(sum(d.Amount), 0) * coalesce(max(m.Discount), 100) / 100
      from OperateMst m
      left join OperateDtl d on d.OperateMst_ID = m.OperateMst_ID
     where m.OperateMst_ID = p_OperateMstID
$$;

-- Amount paid with the document: all of it when paid in cash.
create or replace function udf_ThisPay(p_OperateMstID varchar)
returns numeric
language sql
stable
as $$
    select case when coalesce(m.Is_Cash, false) then udf_ThisAmount(m.OperateMst_ID) else 0 end
      from OperateMst m
     where m.OperateMst_ID = p_OperateMstID
$$;

-- What stays owed by one posted trade document: its amount after discount. A document paid in
-- cash leaves nothing owing and is left out, so a balance never reads a partner's cash sales
-- (the retail customer's whole history). The lines are summed per document, so a condition on
-- the partner or the date reaches the documents first (ix_OperateMst_Owed).
create or replace view uv_PartnerDocument as
select m.OperateMst_ID, m.Customer_ID, m.Operate_Date, m.Flow_No,
       s.Amount * coalesce(m.Discount, 100) / 100 as Owed_Amount
  from OperateMst m
 cross join lateral (select coalesce(sum(d.Amount), 0) as Amount
                       from OperateDtl d
                      where d.OperateMst_ID = m.OperateMst_ID) s
 where m.Is_Hung = false
   and m.Code_Type in ('GS', 'XF')
   and not coalesce(m.Is_Cash, false);
create index ix_OperateMst_Owed on OperateMst (Customer_ID, Operate_Date, Flow_No)
    where Is_Hung = false and Code_Type in ('GS', 'XF') and not coalesce(Is_Cash, false);
create index ix_Pay_Customer_Date on Pay (Customer_ID, Pay_Date);

-- Current balance of every customer (what the customer owes the shop) and provider (what the
-- shop owes the provider): opening balance + posted trade documents - payments. The documents
-- come from their month totals (PartnerMonth), so a list of partners reads a few rows each
-- instead of every document a partner ever had.
create or replace view uv_PartnerBalance as
select c.Customer_ID,
       coalesce(c.Init_Amount, 0) + coalesce(k.Amount, 0) - coalesce(y.Amount, 0) as Final_Amount
  from Customer c
  left join lateral (select sum(k.Amount) as Amount
                       from PartnerMonth k
                      where k.Customer_ID = c.Customer_ID and k.Code_Type in ('GS', 'XF')) k on true
  left join lateral (select sum(y.Amount) as Amount
                       from Pay y
                      where y.Customer_ID = c.Customer_ID) y on true;

create or replace function udf_CustomerBalance(p_CustomerID varchar)
returns numeric
language sql
stable
as $$
    select coalesce((select Final_Amount from uv_PartnerBalance where Customer_ID = p_CustomerID), 0)
$$;

-- The partner's balance before the document: the opening balance, the posted trade documents
-- dated before it (same day: entered before it) and the payments up to its date and time.
create or replace function udf_BeforeBalance(p_OperateMstID varchar)
returns numeric
language sql
stable
as $$
    select coalesce(c.Init_Amount, 0)
         + coalesce((select sum(p.Owed_Amount) from uv_PartnerDocument p
                      where p.Customer_ID = m.Customer_ID
                        and p.OperateMst_ID <> m.OperateMst_ID
                        and (p.Operate_Date, p.Flow_No) < (m.Operate_Date, m.Flow_No)), 0)
         - coalesce((select sum(y.Amount) from Pay y
                      where y.Customer_ID = m.Customer_ID
                        and (y.Pay_Date < m.Operate_Date
                             or (y.Pay_Date = m.Operate_Date and y.Create_Time <= m.Create_Time))), 0)
      from OperateMst m
      left join Customer c on c.Customer_ID = m.Customer_ID
     where m.OperateMst_ID = p_OperateMstID
$$;

-- The partner's balance with the document counted.
create or replace function udf_ThisBalance(p_OperateMstID varchar)
returns numeric
language sql
stable
as $$
    select udf_BeforeBalance(p_OperateMstID) + udf_ThisAmount(p_OperateMstID) - udf_ThisPay(p_OperateMstID)
$$;

-- ---------------------------------------------------------------- views of the document windows

-- Live providers with their current balance.
create or replace view uv_Provider as
select c.*, b.Final_Amount
  from Customer c
  join uv_PartnerBalance b on b.Customer_ID = c.Customer_ID
 where c.Customer_Type = '供应商'
   and not coalesce(c.Is_Deleted, false);

-- Headers with their partner's and warehouse's names (bills).
create or replace view uv_OperateMst as
select m.*, c.Customer_No, c.Customer_Name, d.Department_No, d.Department_Name
  from OperateMst m
  left join Customer c on c.Customer_ID = m.Customer_ID
  left join Department d on d.Department_ID = m.Department_ID;

-- Lines as the document windows edit them; Rec_No is the order of entry. Cost_Price is left
-- out: it belongs to posting.
create or replace view uv_OperateDtl as
select d.OperateDtl_ID, d.OperateMst_ID, d.Material_ID, d.Unit_ID, d.Color, d.Spec,
       d.Qty, d.Price, d.Amount, d.Order_No, d.Remark, d.Rebate,
       m.Material_No, m.Material_Name, u.Unit_Name, u.UnitType_ID,
       d.Record_Number as Rec_No
  from OperateDtl d
  left join Material m on m.Material_ID = d.Material_ID
  left join Unit u on u.Unit_ID = d.Unit_ID;

-- ---------------------------------------------------------------- posted documents are frozen

-- Only the document procedures change a posted document; they open this gate for their own
-- statements and close it again.
create or replace function udf_SetDocumentGate(p_open boolean)
returns void
language sql
as $$
    select set_config('velmar.document_gate', case when p_open then 'on' else 'off' end, true)
$$;

create or replace function udf_DocumentGateOpen()
returns boolean
language sql
stable
as $$
    select coalesce(current_setting('velmar.document_gate', true), '') = 'on'
$$;

create or replace function udf_GuardPostedHeader()
returns trigger
language plpgsql
as $$
begin
    if old.Is_Hung = false and not udf_DocumentGateOpen() then
        raise exception '操作失败，此单据已结算！';
    end if;
    return case when tg_op = 'DELETE' then old else new end;
end
$$;

-- A line written, changed or deleted outside the procedures locks its header first, so it
-- waits for a posting of that document in progress and then sees it posted.
create or replace function udf_GuardPostedLine()
returns trigger
language plpgsql
as $$
declare
    v_ids varchar[];
begin
    if udf_DocumentGateOpen() then
        return case when tg_op = 'DELETE' then old else new end;
    end if;
    if tg_op = 'INSERT' then v_ids := array[new.OperateMst_ID];
    elsif tg_op = 'DELETE' then v_ids := array[old.OperateMst_ID];
    else v_ids := array[old.OperateMst_ID, new.OperateMst_ID];
    end if;
    perform 1 from OperateMst where OperateMst_ID = any (v_ids) order by OperateMst_ID for update;
    if exists (select 1 from OperateMst where OperateMst_ID = any (v_ids) and Is_Hung = false) then
        raise exception '操作失败，此单据已结算！';
    end if;
    return case when tg_op = 'DELETE' then old else new end;
end
$$;

create trigger tr_OperateMst_Posted before update or delete on OperateMst
    for each row execute function udf_GuardPostedHeader();
create trigger tr_OperateDtl_Posted before insert or update or delete on OperateDtl
    for each row execute function udf_GuardPostedLine();
create trigger tr_CheckDtl_Posted before insert or update or delete on CheckDtl
    for each row execute function udf_GuardPostedLine();

-- ---------------------------------------------------------------- stock

-- The cost rule of one movement of m (signed, into the warehouse) on a stock row holding q at
-- cost price p worth a. p_own is the line's own unit cost for goods coming in at their own cost,
-- null for a movement at the row's cost price; p_std prices a row that was never priced.
create or replace function udf_StockStep(q numeric, p numeric, a numeric, m numeric, p_own numeric, p_std numeric,
                                         out o_cost numeric, out o_amount numeric, out o_revalue numeric,
                                         out o_qty numeric, out o_price numeric, out o_value numeric)
language plpgsql
immutable
as $$
declare
    v_unpriced boolean := q = 0 and p = 0;
begin
    o_cost := round(greatest(coalesce(case when p_own is not null then p_own
                                           when v_unpriced then p_std
                                           else p end, 0), 0), 6);
    o_amount := round(m * o_cost, 6);
    o_qty := q + m;
    if p_own is not null and q > 0 then
        o_value := a + o_amount;
        o_price := greatest(round(o_value / o_qty, 6), 0);
    elsif p_own is not null then
        -- from zero or below: goods sold short are revalued at the cost they came in at
        o_price := o_cost;
        o_value := round(o_qty * o_cost, 6);
    else
        o_price := case when v_unpriced then o_cost else p end;
        o_value := a + o_amount;
    end if;
    if o_qty = 0 then
        o_value := 0;
    end if;
    o_revalue := o_value - a - o_amount;
end
$$;

-- A re-pricing to p_to of a stock row holding q worth a.
create or replace function udf_RepriceStep(q numeric, a numeric, p_to numeric,
                                           out o_cost numeric, out o_amount numeric, out o_revalue numeric,
                                           out o_qty numeric, out o_price numeric, out o_value numeric)
language sql
immutable
as $$
    select p_to, 0::numeric, round(q * p_to, 6) - a, q, p_to, round(q * p_to, 6)
$$;

-- The unit cost a line brings its goods in at (GS, RK, DR moving goods in), else null.
create or replace function udf_OwnCost(p_CodeType varchar, p_StoreDir integer, p_Discount numeric,
                                       p_Qty numeric, p_Price numeric)
returns numeric
language sql
immutable
as $$
    select case when p_CodeType in ('GS', 'RK', 'DR') and p_StoreDir * p_Qty > 0
                then coalesce(p_Price, 0)
                     * case when p_CodeType = 'GS' then coalesce(p_Discount, 100) / 100 else 1 end
           end
$$;

-- StoreMonth follows every change of the history.
create or replace function udf_KeepStoreMonth()
returns trigger
language plpgsql
as $$
begin
    if tg_op in ('UPDATE', 'DELETE') then
        update StoreMonth
           set Qty = Qty - old.Qty, Amount = Amount - old.Amount - old.Revalue_Amount
         where Store_ID = old.Store_ID and Month = date_trunc('month', old.Operate_Date)::date;
    end if;
    if tg_op in ('INSERT', 'UPDATE') then
        insert into StoreMonth (Store_ID, Department_ID, Month, Qty, Amount)
        values (new.Store_ID, new.Department_ID, date_trunc('month', new.Operate_Date)::date,
                new.Qty, new.Amount + new.Revalue_Amount)
        on conflict (Store_ID, Month) do update
            set Qty = StoreMonth.Qty + excluded.Qty, Amount = StoreMonth.Amount + excluded.Amount;
    end if;
    return null;
end
$$;

create trigger tr_StoreMove_Month after insert or delete on StoreMove
    for each row execute function udf_KeepStoreMonth();
create trigger tr_StoreMove_MonthChange after update of Qty, Amount, Revalue_Amount on StoreMove
    for each row execute function udf_KeepStoreMonth();

-- PartnerMonth follows the posted non-cash documents: a header adds or takes out its lines'
-- total when it starts or stops counting, a line of a counting header adds or takes out its own.
create or replace function udf_AddPartnerMonth(p_CustomerID varchar, p_CodeType varchar, p_Date timestamp,
                                               p_Amount numeric)
returns void
language sql
as $$
    insert into PartnerMonth (Customer_ID, Code_Type, Month, Amount)
    select p_CustomerID, p_CodeType, date_trunc('month', p_Date)::date, p_Amount
     where p_CustomerID is not null and p_CodeType is not null and p_Date is not null and p_Amount <> 0
    on conflict (Customer_ID, Code_Type, Month) do update
        set Amount = PartnerMonth.Amount + excluded.Amount
$$;

create or replace function udf_KeepPartnerMonthMst()
returns trigger
language plpgsql
as $$
declare
    v_Lines numeric;
    v_OldCounts boolean := tg_op in ('UPDATE', 'DELETE') and not old.Is_Hung and not coalesce(old.Is_Cash, false);
    v_NewCounts boolean := tg_op = 'UPDATE' and not new.Is_Hung and not coalesce(new.Is_Cash, false);
begin
    -- A header that counts neither before nor after (hung, or a till's cash sale) moves no
    -- month, so its lines are not summed.
    if not coalesce(v_OldCounts, false) and not coalesce(v_NewCounts, false) then
        return null;
    end if;
    select coalesce(sum(d.Amount), 0) into v_Lines
      from OperateDtl d
     where d.OperateMst_ID = coalesce(new.OperateMst_ID, old.OperateMst_ID);
    if v_OldCounts then
        perform udf_AddPartnerMonth(old.Customer_ID, old.Code_Type, old.Operate_Date,
                                    -(v_Lines * coalesce(old.Discount, 100) / 100));
    end if;
    if v_NewCounts then
        perform udf_AddPartnerMonth(new.Customer_ID, new.Code_Type, new.Operate_Date,
                                    v_Lines * coalesce(new.Discount, 100) / 100);
    end if;
    return null;
end
$$;

create or replace function udf_KeepPartnerMonthDtl()
returns trigger
language plpgsql
as $$
begin
    if tg_op in ('UPDATE', 'DELETE') then
        perform udf_AddPartnerMonth(m.Customer_ID, m.Code_Type, m.Operate_Date,
                                    -(coalesce(old.Amount, 0) * coalesce(m.Discount, 100) / 100))
           from OperateMst m
          where m.OperateMst_ID = old.OperateMst_ID and not m.Is_Hung and not coalesce(m.Is_Cash, false);
    end if;
    if tg_op in ('INSERT', 'UPDATE') then
        perform udf_AddPartnerMonth(m.Customer_ID, m.Code_Type, m.Operate_Date,
                                    coalesce(new.Amount, 0) * coalesce(m.Discount, 100) / 100)
           from OperateMst m
          where m.OperateMst_ID = new.OperateMst_ID and not m.Is_Hung and not coalesce(m.Is_Cash, false);
    end if;
    return null;
end
$$;

create trigger tr_OperateMst_PartnerMonth after delete on OperateMst
    for each row execute function udf_KeepPartnerMonthMst();
create trigger tr_OperateMst_PartnerMonthChange
    after update of Is_Hung, Is_Cash, Discount, Customer_ID, Operate_Date, Operate_No on OperateMst
    for each row execute function udf_KeepPartnerMonthMst();
create trigger tr_OperateDtl_PartnerMonth after insert or delete on OperateDtl
    for each row execute function udf_KeepPartnerMonthDtl();
create trigger tr_OperateDtl_PartnerMonthChange after update of Amount, OperateMst_ID on OperateDtl
    for each row execute function udf_KeepPartnerMonthDtl();

-- Books the lines of a posted document onto the end of their stock rows' histories. Stock rows
-- are locked one by one in the order warehouse, material, colour, spec, so that postings of the
-- same goods queue up instead of deadlocking; each event's Post_No is drawn under the row's
-- lock, so a row's history is numbered in the order it was booked.
create or replace function udf_BookStock(p_OperateMstID varchar)
returns void
language plpgsql
as $$
declare
    h     OperateMst%rowtype;
    k     record;
    l     record;
    s     Store%rowtype;
    st    record;
    v_std numeric;
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID;
    for k in select distinct Material_ID, Color, Spec
               from OperateDtl
              where OperateMst_ID = p_OperateMstID
              order by Material_ID, Color, Spec
    loop
        insert into Store (Department_ID, Material_ID, Color, Spec)
        values (h.Department_ID, k.Material_ID, k.Color, k.Spec)
        on conflict (Department_ID, Material_ID, Color, Spec) do update set Qty = Store.Qty
        returning * into s;
        select coalesce(Std_Price, 0) into v_std from Material where Material_ID = k.Material_ID;

        for l in select * from OperateDtl
                  where OperateMst_ID = p_OperateMstID
                    and Material_ID = k.Material_ID and Color = k.Color and Spec = k.Spec
                  order by Record_Number
        loop
            st := udf_StockStep(s.Qty, s.Price, s.Amount, h.Store_Dir * l.Qty,
                                udf_OwnCost(h.Code_Type, h.Store_Dir, h.Discount, l.Qty, l.Price), v_std);
            insert into StoreMove (Store_ID, Department_ID, Operate_Date, OperateDtl_ID, Qty, Cost_Price,
                                   Amount, Revalue_Amount, After_Qty, After_Price, After_Amount)
            values (s.Store_ID, s.Department_ID, h.Operate_Date, l.OperateDtl_ID, h.Store_Dir * l.Qty,
                    st.o_cost, st.o_amount, st.o_revalue, st.o_qty, st.o_price, st.o_value);
            update Store set Qty = st.o_qty, Price = st.o_price, Amount = st.o_value
             where Store_ID = s.Store_ID
            returning * into s;
            update OperateDtl set Cost_Price = st.o_cost where OperateDtl_ID = l.OperateDtl_ID;
        end loop;
    end loop;
end
$$;

-- The transfer-in line made from a transfer-out line: the transfer-in document carries the
-- sender's number in Original_No and the lines in the same order.
create or replace function udf_TransferInLine(p_OutLineID varchar)
returns varchar
language sql
stable
as $$
    with o as (select d.OperateDtl_ID, h.Operate_No, h.Department_ID, h.OperateMst_ID
                 from OperateDtl d join OperateMst h on h.OperateMst_ID = d.OperateMst_ID
                where d.OperateDtl_ID = p_OutLineID and h.Code_Type = 'DB'),
         outs as (select d.OperateDtl_ID, row_number() over (order by d.Record_Number) as n
                    from OperateDtl d join o on d.OperateMst_ID = o.OperateMst_ID),
         ins as (select d.OperateDtl_ID, row_number() over (order by d.Record_Number) as n
                   from OperateMst r
                   join o on r.Original_No = o.Operate_No and r.TransferDept_ID = o.Department_ID
                   join OperateDtl d on d.OperateMst_ID = r.OperateMst_ID
                  where r.Code_Type = 'DR')
    select ins.OperateDtl_ID from outs join ins using (n) join o on o.OperateDtl_ID = outs.OperateDtl_ID
$$;

-- Books the history of a locked stock row again from its event p_From on: each event by the
-- cost rule from the state the one before it left; the results are written where they
-- changed (history, line cost, re-pricing record, stock row). Returns the transfer-in events
-- whose cost changed with their transfer-out line: they are booked again in turn.
create or replace function udf_ReplayStore(p_StoreID varchar, p_From bigint)
returns table (In_StoreID varchar, In_PostNo bigint)
language plpgsql
as $$
declare
    e     record;
    st    record;
    v_qty numeric := 0;
    v_price numeric := 0;
    v_value numeric := 0;
    v_in  varchar(38);
begin
    select v.After_Qty, v.After_Price, v.After_Amount into v_qty, v_price, v_value
      from StoreMove v where v.Store_ID = p_StoreID and v.Post_No < p_From
     order by v.Post_No desc limit 1;
    if not found then
        v_qty := 0; v_price := 0; v_value := 0;
    end if;
    for e in select v.*, c.To_Price, h.Code_Type,
                    udf_OwnCost(h.Code_Type, h.Store_Dir, h.Discount, l.Qty, l.Price) as Own_Cost,
                    coalesce(t.Std_Price, 0) as Std_Price
               from StoreMove v
               join Store s on s.Store_ID = v.Store_ID
               left join Material t on t.Material_ID = s.Material_ID
               left join OperateDtl l on l.OperateDtl_ID = v.OperateDtl_ID
               left join OperateMst h on h.OperateMst_ID = l.OperateMst_ID
               left join ChangePrice c on c.ChangePrice_ID = v.ChangePrice_ID
              where v.Store_ID = p_StoreID and v.Post_No >= p_From
              order by v.Post_No
    loop
        if e.ChangePrice_ID is not null then
            st := udf_RepriceStep(v_qty, v_value, e.To_Price);
        else
            st := udf_StockStep(v_qty, v_price, v_value, e.Qty, e.Own_Cost, e.Std_Price);
        end if;
        if (st.o_cost, st.o_amount, st.o_revalue, st.o_qty, st.o_price, st.o_value)
           is distinct from (e.Cost_Price, e.Amount, e.Revalue_Amount, e.After_Qty, e.After_Price, e.After_Amount) then
            update StoreMove
               set Cost_Price = st.o_cost, Amount = st.o_amount, Revalue_Amount = st.o_revalue,
                   After_Qty = st.o_qty, After_Price = st.o_price, After_Amount = st.o_value
             where StoreMove_ID = e.StoreMove_ID;
        end if;
        if e.ChangePrice_ID is not null then
            update ChangePrice
               set Qty = v_qty, From_Price = v_price, From_Amount = v_value,
                   To_Amount = st.o_value, Dif_Amount = st.o_revalue
             where ChangePrice_ID = e.ChangePrice_ID
               and (Qty, From_Price, From_Amount, To_Amount, Dif_Amount)
                   is distinct from (v_qty, v_price, v_value, st.o_value, st.o_revalue);
        elsif st.o_cost is distinct from e.Cost_Price then
            update OperateDtl set Cost_Price = st.o_cost where OperateDtl_ID = e.OperateDtl_ID;
            if e.Code_Type = 'DB' then
                v_in := udf_TransferInLine(e.OperateDtl_ID);
                update OperateDtl set Price = st.o_cost, Amount = round(Qty * st.o_cost, 6)
                 where OperateDtl_ID = v_in;
                return query select v.Store_ID, v.Post_No from StoreMove v where v.OperateDtl_ID = v_in;
            end if;
        end if;
        v_qty := st.o_qty; v_price := st.o_price; v_value := st.o_value;
    end loop;
    update Store set Qty = v_qty, Price = v_price, Amount = v_value
     where Store_ID = p_StoreID and (Qty, Price, Amount) is distinct from (v_qty, v_price, v_value);
end
$$;

-- Books the given stock rows again from the given events on (arrays of the same length), and
-- the transfer-in rows their transfer-out lines reach. The given rows are locked by the caller;
-- rows reached through transfers are locked here.
create or replace function udf_ReplayStores(p_Stores varchar[], p_From bigint[])
returns void
language plpgsql
as $$
declare
    i integer := 1;
    c record;
begin
    while i <= coalesce(array_length(p_Stores, 1), 0) loop
        perform 1 from Store where Store_ID = p_Stores[i] for update;
        for c in select * from udf_ReplayStore(p_Stores[i], p_From[i]) loop
            p_Stores := p_Stores || c.In_StoreID;
            p_From := p_From || c.In_PostNo;
        end loop;
        i := i + 1;
    end loop;
end
$$;

-- The stock rows that booking the given rows again from the given events on can reach: the
-- rows themselves and, through transfer-outs at or after those events, their transfer-in rows,
-- and so on.
create or replace function udf_ReplayReach(p_Stores varchar[], p_From bigint[])
returns table (Store_ID varchar)
language sql
stable
as $$
    with recursive reach (Store_ID, Post_No) as (
        select r.Store_ID, r.Post_No from unnest(p_Stores, p_From) as r (Store_ID, Post_No)
        union
        select i.Store_ID, i.Post_No
          from reach r
          join StoreMove o on o.Store_ID = r.Store_ID and o.Post_No >= r.Post_No
          join OperateDtl d on d.OperateDtl_ID = o.OperateDtl_ID
          join OperateMst h on h.OperateMst_ID = d.OperateMst_ID and h.Code_Type = 'DB'
          join StoreMove i on i.OperateDtl_ID = udf_TransferInLine(d.OperateDtl_ID)
    )
    select distinct Store_ID from reach
$$;

-- Takes a posted document's lines out of their stock rows' histories and books the later
-- events again, so the stock is as if the document had never been posted.
create or replace function udf_UnbookStock(p_OperateMstID varchar)
returns void
language plpgsql
as $$
declare
    v_stores varchar[];
    v_from   bigint[];
    v_reach  varchar[];
begin
    select array_agg(x.Store_ID order by s.Department_ID, s.Material_ID, s.Color, s.Spec),
           array_agg(x.From_No order by s.Department_ID, s.Material_ID, s.Color, s.Spec)
      into v_stores, v_from
      from (select v.Store_ID, min(v.Post_No) as From_No
              from StoreMove v
              join OperateDtl l on l.OperateDtl_ID = v.OperateDtl_ID
             where l.OperateMst_ID = p_OperateMstID
             group by v.Store_ID) x
      join Store s on s.Store_ID = x.Store_ID;
    -- Every row the replay can reach is locked first, in the one order. A transfer posted
    -- between finding them and locking them can bring another row into reach: then the locks
    -- are given back (the block is a subtransaction) and taken again in order with that row.
    loop
        v_reach := array(select r.Store_ID from udf_ReplayReach(v_stores, v_from) r);
        begin
            perform 1 from Store where Store_ID = any (v_reach)
              order by Department_ID, Material_ID, Color, Spec for update;
            if exists (select 1 from udf_ReplayReach(v_stores, v_from) r where r.Store_ID <> all (v_reach)) then
                raise exception using errcode = 'VL001';
            end if;
            exit;
        exception when sqlstate 'VL001' then
            null;
        end;
    end loop;
    delete from StoreMove v using OperateDtl l
     where l.OperateDtl_ID = v.OperateDtl_ID and l.OperateMst_ID = p_OperateMstID;
    perform udf_ReplayStores(v_stores, v_from);
end
$$;

-- Why a document cannot be posted, or null when it can. The header is locked by the caller.
create or replace function udf_PostingRefusal(h OperateMst)
returns text
language plpgsql
stable
as $$
declare
    v_partner Customer%rowtype;
begin
    if h.OperateMst_ID is null then
        return '单据不存在，无法结算！';
    end if;
    if h.Is_Hung = false then
        return '操作失败，此单据已结算！';
    end if;
    if coalesce(h.Code_Type, '') not in ('GS', 'XF', 'RK', 'CK', 'PD') then
        return '单据编号不正确，无法结算！';
    end if;
    if h.Store_Dir is distinct from (case when h.Code_Type in ('XF', 'CK') then -1 else 1 end) then
        return '单据的库存方向不正确，无法结算！';
    end if;
    if h.Operate_Date is null then
        return '单据日期不允许为空！';
    end if;
    if not exists (select 1 from Department where Department_ID = h.Department_ID) then
        return '单据的仓库不存在，无法结算！';
    end if;
    if exists (select 1 from Department where Department_ID = h.Department_ID and Is_Deleted) then
        return '单据的仓库已作废，无法结算！';
    end if;
    if h.Code_Type in ('GS', 'XF') then
        if coalesce(h.Customer_ID, '') = '' then
            return '单据的往来单位不允许为空！';
        end if;
        select * into v_partner from Customer where Customer_ID = h.Customer_ID;
        if not found then
            return '单据的往来单位不存在，无法结算！';
        end if;
        if v_partner.Customer_Type is distinct from (case when h.Code_Type = 'GS' then '供应商' else '客户' end)::citext then
            return '单据的往来单位类别不正确，无法结算！';
        end if;
        if h.Discount is null or h.Discount = 'NaN' or h.Discount < 0 or h.Discount > 100 then
            return '折扣值必须在0与100之间！';
        end if;
    end if;
    if not exists (select 1 from OperateDtl where OperateMst_ID = h.OperateMst_ID)
       and not (h.Code_Type = 'PD' and exists (select 1 from CheckDtl where OperateMst_ID = h.OperateMst_ID)) then
        return '单据没有明细，无法结算！';
    end if;
    if exists (select 1 from OperateDtl d
                where d.OperateMst_ID = h.OperateMst_ID
                  and not exists (select 1 from Material m where m.Material_ID = d.Material_ID)) then
        return '单据中有不存在的商品，无法结算！';
    end if;
    if exists (select 1 from OperateDtl
                where OperateMst_ID = h.OperateMst_ID
                  and ('NaN' in (Qty, Price, Amount, Rebate))) then
        return '单据中有无效的数值，无法结算！';
    end if;
    if exists (select 1 from OperateDtl where OperateMst_ID = h.OperateMst_ID and coalesce(Qty, 0) = 0) then
        return '数量不能等于零！';
    end if;
    if exists (select 1 from OperateDtl where OperateMst_ID = h.OperateMst_ID and Price < 0) then
        return '价格不能小于零！';
    end if;
    if exists (select 1 from OperateDtl where OperateMst_ID = h.OperateMst_ID and (Rebate < 0 or Rebate > 100)) then
        return '折扣必须在0与100之间！';
    end if;
    return null;
end
$$;

-- Posts a hung document to stock; its trade amount then counts in the partner's balance.
-- Runs in the caller's transaction after the header and lines are written. A check sheet's
-- lines are made again from its counted lines first (usp_CreateCheckDetail, 570_check.sql).
create or replace function usp_BaseOperate(p_OperateMstID varchar)
returns table (Status text)
language plpgsql
as $$
declare
    h OperateMst%rowtype;
    v_refusal text;
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID for update;
    v_refusal := udf_PostingRefusal(h);
    if v_refusal is null and h.Code_Type = 'PD' then
        -- a check sheet is always posted with its differences taken under the stock rows' locks
        select nullif(c.Status, '') into v_refusal from usp_CreateCheckDetail(p_OperateMstID) c;
    end if;
    if v_refusal is not null then
        return query select v_refusal;
        return;
    end if;
    perform udf_BookStock(p_OperateMstID);
    update OperateMst set Is_Hung = false where OperateMst_ID = p_OperateMstID;
    return query select ''::text;
end
$$;

-- Why a posted document cannot be taken back (hung again or deleted), or null when it can.
-- With the option Is_CancelinOrder, a partner's documents are taken back newest first.
create or replace function udf_CancelRefusal(h OperateMst)
returns text
language plpgsql
stable
as $$
begin
    if h.OperateMst_ID is null then
        return '单据不存在！';
    end if;
    if coalesce(h.Code_Type, '') not in ('GS', 'XF', 'RK', 'CK', 'PD') then
        return '调拨单不能取消结算！';
    end if;
    if h.Is_Hung = false and h.Customer_ID is not null
       and exists (select 1 from Options where Is_CancelinOrder)
       and (exists (select 1 from OperateMst m
                     where m.Customer_ID = h.Customer_ID and m.Is_Hung = false
                       and m.Code_Type in ('GS', 'XF') and m.Flow_No > h.Flow_No)
            or exists (select 1 from Pay y
                        where y.Customer_ID = h.Customer_ID and y.Create_Time > h.Create_Time)) then
        return '请按业务发生的顺序取消单据！';
    end if;
    return null;
end
$$;

-- Makes a posted document hung again: its movements leave the stock rows' histories.
create or replace function usp_HangOperate(p_OperateMstID varchar)
returns table (Status text)
language plpgsql
as $$
declare
    h OperateMst%rowtype;
    v_refusal text;
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID for update;
    v_refusal := udf_CancelRefusal(h);
    if v_refusal is null and h.Is_Hung is distinct from false then
        v_refusal := '此单据尚未结算，无需挂起！';
    elsif v_refusal is null and h.Code_Type = 'PD' then
        v_refusal := '盘点单不能挂起！';
    end if;
    if v_refusal is not null then
        return query select v_refusal;
        return;
    end if;
    perform udf_SetDocumentGate(true);
    perform udf_UnbookStock(p_OperateMstID);
    update OperateDtl set Cost_Price = null where OperateMst_ID = p_OperateMstID;
    update OperateMst set Is_Hung = true where OperateMst_ID = p_OperateMstID;
    perform udf_SetDocumentGate(false);
    return query select ''::text;
end
$$;

-- Deletes a document with its lines; a posted one leaves the stock rows' histories first.
create or replace function usp_DeleteOperate(p_OperateMstID varchar)
returns table (Status text)
language plpgsql
as $$
declare
    h OperateMst%rowtype;
    v_refusal text;
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID for update;
    v_refusal := udf_CancelRefusal(h);
    if v_refusal is not null then
        return query select v_refusal;
        return;
    end if;
    perform udf_SetDocumentGate(true);
    if h.Is_Hung = false then
        perform udf_UnbookStock(p_OperateMstID);
    end if;
    delete from OperateDtl where OperateMst_ID = p_OperateMstID;
    delete from CheckDtl where OperateMst_ID = p_OperateMstID;
    delete from OperateMst where OperateMst_ID = p_OperateMstID;
    perform udf_SetDocumentGate(false);
    return query select ''::text;
end
$$;
