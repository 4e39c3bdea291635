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

-- Current balance of a customer (what the customer owes the shop) or of a provider (what the
-- shop owes the provider): opening balance + posted trade documents - payments.
create or replace function udf_CustomerBalance(p_CustomerID varchar)
returns numeric
language sql
stable
as $$
    select coalesce((select Init_Amount from Customer where Customer_ID = p_CustomerID), 0)
         + coalesce((select sum(Owed_Amount) from uv_PartnerDocument where Customer_ID = p_CustomerID), 0)
         - coalesce((select sum(Amount) from Pay where Customer_ID = p_CustomerID), 0)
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
select c.*, udf_CustomerBalance(c.Customer_ID) as Final_Amount
  from Customer c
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

-- Moves the lines of a document into or out of Store: p_sign 1 posts, -1 reverses a posting.
-- Stock rows are locked one by one in the order warehouse, material, colour, spec, so that
-- postings of the same goods queue up instead of deadlocking, and each sees the other's result.
create or replace function udf_BookStock(p_OperateMstID varchar, p_sign integer)
returns void
language plpgsql
as $$
declare
    h       OperateMst%rowtype;
    k       record;
    l       record;
    s       Store%rowtype;
    v_move  numeric;    -- signed quantity into the warehouse
    v_own   boolean;    -- the line brings goods in at its own cost
    v_cost  numeric;
    v_qty   numeric;
    v_price numeric;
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

        for l in select * from OperateDtl
                  where OperateMst_ID = p_OperateMstID
                    and Material_ID = k.Material_ID and Color = k.Color and Spec = k.Spec
                  order by Record_Number
        loop
            v_move := p_sign * h.Store_Dir * coalesce(l.Qty, 0);
            v_own := h.Code_Type in ('GS', 'RK', 'DR') and h.Store_Dir * coalesce(l.Qty, 0) > 0;
            if p_sign < 0 then
                v_cost := coalesce(l.Cost_Price, s.Price);
            elsif v_own then
                v_cost := coalesce(l.Price, 0)
                          * case when h.Code_Type = 'GS' then coalesce(h.Discount, 100) / 100 else 1 end;
            elsif s.Qty = 0 and s.Price = 0 then
                select coalesce(Std_Price, 0) into v_cost from Material where Material_ID = l.Material_ID;
            else
                v_cost := s.Price;
            end if;
            v_cost := round(coalesce(v_cost, 0), 6);

            v_qty := s.Qty + v_move;
            if v_own and s.Qty > 0 and v_qty > 0 then
                v_price := round((s.Amount + v_move * v_cost) / v_qty, 6);
            elsif v_own and p_sign > 0 then
                v_price := v_cost;
            elsif s.Qty = 0 and s.Price = 0 then
                v_price := v_cost;
            else
                v_price := s.Price;
            end if;

            update Store
               set Qty = v_qty, Price = v_price, Amount = round(v_qty * v_price, 6)
             where Store_ID = s.Store_ID
            returning * into s;
            update OperateDtl
               set Cost_Price = case when p_sign > 0 then v_cost end
             where OperateDtl_ID = l.OperateDtl_ID;
        end loop;
    end loop;
end
$$;

-- Why a document cannot be posted, or null when it can. The header is locked by the caller.
create or replace function udf_PostingRefusal(h OperateMst)
returns text
language plpgsql
stable
as $$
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
    if not exists (select 1 from Department where Department_ID = h.Department_ID) then
        return '单据的仓库不存在，无法结算！';
    end if;
    if h.Code_Type in ('GS', 'XF') and h.Customer_ID is null then
        return '单据的往来单位不允许为空！';
    end if;
    if exists (select 1 from OperateDtl d
                where d.OperateMst_ID = h.OperateMst_ID
                  and not exists (select 1 from Material m where m.Material_ID = d.Material_ID)) then
        return '单据中有不存在的商品，无法结算！';
    end if;
    return null;
end
$$;

-- Posts a hung document to stock; its trade amount then counts in the partner's balance.
-- Runs in the caller's transaction after the header and lines are written.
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
    if v_refusal is not null then
        return query select v_refusal;
        return;
    end if;
    perform udf_BookStock(p_OperateMstID, 1);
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

-- Makes a posted document hung again: its stock movement is reversed.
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
    perform udf_BookStock(p_OperateMstID, -1);
    update OperateMst set Is_Hung = true where OperateMst_ID = p_OperateMstID;
    perform udf_SetDocumentGate(false);
    return query select ''::text;
end
$$;

-- Deletes a document with its lines; a posted one has its stock movement reversed first.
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
        perform udf_BookStock(p_OperateMstID, -1);
    end if;
    delete from OperateDtl where OperateMst_ID = p_OperateMstID;
    delete from CheckDtl where OperateMst_ID = p_OperateMstID;
    delete from OperateMst where OperateMst_ID = p_OperateMstID;
    perform udf_SetDocumentGate(false);
    return query select ''::text;
end
$$;
